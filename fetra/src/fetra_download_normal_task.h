#ifndef FETRA_SRC_FETRA_DOWNLOAD_NORMAL_TASK_H_
#define FETRA_SRC_FETRA_DOWNLOAD_NORMAL_TASK_H_

#include <cstdint>
#include <memory>
#include <string>

#include "fetra/src/reply_queue.h"
#include "fetra/src/send_msg_to_server_delegate.h"
#include "ipc/ipc_listener.h"

struct FetraDownloadParams;

namespace IPC {
class Message;
}

namespace fetra {

// One start-download request. Its construction, on the main thread, fills
// the download configuration, composes the request and hands it to the
// download engine; afterwards it relays the engine's reports to the
// launcher under its routing id and handles the stop message.
class FetraDownloadNormalTask : public IPC::Listener,
                                public SendMsgToServerDelegate {
 public:
  explicit FetraDownloadNormalTask(const FetraDownloadParams& params);
  FetraDownloadNormalTask(const FetraDownloadNormalTask&) = delete;
  FetraDownloadNormalTask& operator=(const FetraDownloadNormalTask&) = delete;
  ~FetraDownloadNormalTask() override;

  // IPC::Listener:
  bool OnMessageReceived(const IPC::Message& msg) override;

  // SendMsgToServerDelegate (any thread):
  void SendProgress(int32_t speed_mb,
                    float progress,
                    float rest_time,
                    int64_t bytes,
                    int64_t size) override;
  void SendOutput(int32_t code, const std::u16string& text) override;
  void SendFinish(int32_t code, const std::u16string& text) override;

  // Clears and cancels the engine's work.
  void StopDownload();

  int32_t routing_id() const { return routing_id_; }

 private:
  // Queues `msg` for the main loop, which sends it to the launcher.
  void Send(std::unique_ptr<IPC::Message> msg, ReplyQueue::Timing timing);

  const std::shared_ptr<ReplyQueue> replies_;
  const int32_t routing_id_;
};

}  // namespace fetra

#endif  // FETRA_SRC_FETRA_DOWNLOAD_NORMAL_TASK_H_

#ifndef CHILD_UNZIPFULL_UNZIP_FULL_BAG_TASK_H_
#define CHILD_UNZIPFULL_UNZIP_FULL_BAG_TASK_H_

#include <cstdint>
#include <string>

#include "base/memory/ref_counted.h"
#include "base/single_thread_task_runner.h"
#include "base/threading/thread.h"
#include "child_unzipfull/send_msg_to_server_delegate.h"
#include "fetra/src/content/common/worker_messages.h"
#include "ipc/ipc_listener.h"

namespace IPC {
class Message;
}

namespace unzip {

// One unpack of the game package. Construction registers the task under
// its routing id and starts the job on the thread "UnpackFullBagProcess";
// destruction waits for that job to end. Replies are posted to the main
// loop and sent from there.
class UnZipFullBagTask : public IPC::Listener, public SendMsgToServerDelegate {
 public:
  // On the main thread, with a current child thread.
  explicit UnZipFullBagTask(const UnZipParams& params);
  UnZipFullBagTask(const UnZipFullBagTask&) = delete;
  UnZipFullBagTask& operator=(const UnZipFullBagTask&) = delete;
  ~UnZipFullBagTask() override;

  // IPC::Listener: this task handles no message.
  bool OnMessageReceived(const IPC::Message& msg) override;

  // SendMsgToServerDelegate, from any thread:
  void SendProgress(float progress) override;
  void SendOutput(int32_t code, const std::u16string& text) override;
  void SendFinish(int32_t code, const std::u16string& text) override;

 private:
  void RunTaskUnpackDataTask();
  // The unpack job, on job_thread_.
  void UnpackDataTask();

  // Kit callbacks, on job_thread_.
  void OnUnpackTotal(uint64_t value);
  bool OnUnpackProgress(uint64_t done);
  void OnUnpackFile(const std::string& name);

  // Posts `msg` to the main loop, which sends it.
  void Send(IPC::Message* msg);

  const base::scoped_refptr<base::SingleThreadTaskRunner> main_loop_;
  int32_t routing_id_ = IPC::kNoRoutingId;
  std::u16string source_dir_;
  std::u16string output_dir_;
  std::u16string archive_stem_;  // set by the job before the extraction
  uint64_t total_ = 0;           // written and read on job_thread_ only
  base::Thread job_thread_;
};

}  // namespace unzip

#endif  // CHILD_UNZIPFULL_UNZIP_FULL_BAG_TASK_H_

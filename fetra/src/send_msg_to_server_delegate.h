#ifndef FETRA_SRC_SEND_MSG_TO_SERVER_DELEGATE_H_
#define FETRA_SRC_SEND_MSG_TO_SERVER_DELEGATE_H_

#include <cstdint>
#include <string>

namespace fetra {

// The reply interface of a download task. Its calls may come from any thread;
// an implementation posts the reply to the worker's main loop.
class SendMsgToServerDelegate {
 public:
  virtual void SendProgress(int32_t speed_mb,
                            float progress,
                            float rest_time,
                            int64_t bytes,
                            int64_t size) {}
  virtual void SendOutput(int32_t code, const std::u16string& text) {}
  virtual void SendFinish(int32_t code, const std::u16string& text) {}

 protected:
  virtual ~SendMsgToServerDelegate() = default;
};

}  // namespace fetra

#endif  // FETRA_SRC_SEND_MSG_TO_SERVER_DELEGATE_H_

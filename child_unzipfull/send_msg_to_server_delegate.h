#ifndef CHILD_UNZIPFULL_SEND_MSG_TO_SERVER_DELEGATE_H_
#define CHILD_UNZIPFULL_SEND_MSG_TO_SERVER_DELEGATE_H_

#include <cstdint>
#include <string>

namespace unzip {

// The reply interface of an unzip task. Its calls may come from any thread;
// an implementation posts the reply to the worker's main loop.
class SendMsgToServerDelegate {
 public:
  virtual void SendProgress(float progress) {}
  virtual void SendOutput(int32_t code, const std::u16string& text) {}
  virtual void SendFinish(int32_t code, const std::u16string& text) {}

 protected:
  virtual ~SendMsgToServerDelegate() = default;
};

}  // namespace unzip

#endif  // CHILD_UNZIPFULL_SEND_MSG_TO_SERVER_DELEGATE_H_

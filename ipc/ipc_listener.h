// IPC::Listener: receives what arrives on a channel. With IPC::ChannelProxy
// every call comes on the thread that created the proxy, in arrival order;
// OnChannelConnected always comes before the first message.
//
//   class MyHost : public IPC::Listener {
//     bool OnMessageReceived(const IPC::Message& message) override {
//       switch (message.type()) { ... }   // return true when handled
//     }
//     void OnChannelError() override { /* the peer is gone */ }
//   };

#ifndef IPC_IPC_LISTENER_H_
#define IPC_IPC_LISTENER_H_

#include <cstdint>

namespace IPC {

class Message;

class Listener {
 public:
  // A message arrived. Return true when it was handled. When its payload
  // cannot be read, call message.set_dispatch_error(): the channel proxy then
  // calls OnBadMessageReceived with it.
  virtual bool OnMessageReceived(const Message& message) = 0;

  // The hello exchange has completed; |peer_pid| is the peer's process id
  // from its hello.
  virtual void OnChannelConnected(int32_t peer_pid) {}

  // The channel failed or the peer closed it. Nothing more arrives.
  virtual void OnChannelError() {}

  // A message whose payload this listener could not read.
  virtual void OnBadMessageReceived(const Message& message) {}

 protected:
  virtual ~Listener() = default;
};

}  // namespace IPC

#endif  // IPC_IPC_LISTENER_H_

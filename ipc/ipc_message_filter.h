// IPC::MessageFilter: sees each message a channel proxy receives on the IO
// thread, before the message is posted to the listener's thread. It lets a
// program act on a message while its listener's thread is busy.
//
//   class StopFilter : public IPC::MessageFilter {
//     bool OnMessageReceived(const IPC::Message& message) override {
//       if (message.type() == SomeStopMsg::ID)
//         stop_flag_.store(true);   // read by the busy thread
//       return false;                // still delivered to the listener
//     }
//   };
//   channel->AddFilter(std::make_shared<StopFilter>());

#ifndef IPC_IPC_MESSAGE_FILTER_H_
#define IPC_IPC_MESSAGE_FILTER_H_

namespace IPC {

class Message;

class MessageFilter {
 public:
  virtual ~MessageFilter() = default;

  // IO thread. True: the message was handled here and goes no further.
  virtual bool OnMessageReceived(const Message& message) = 0;
};

}  // namespace IPC

#endif  // IPC_IPC_MESSAGE_FILTER_H_

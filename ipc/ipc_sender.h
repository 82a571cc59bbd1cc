// IPC::Sender: anything that takes a message to send.
//
//   sender->Send(new SomeMessage(...));   // ownership passes to Send, always,
//                                         // whatever it returns

#ifndef IPC_IPC_SENDER_H_
#define IPC_IPC_SENDER_H_

namespace IPC {

class Message;

class Sender {
 public:
  // Takes ownership of |message|. Returns false when the message was
  // destroyed unsent.
  virtual bool Send(Message* message) = 0;

 protected:
  virtual ~Sender() = default;
};

}  // namespace IPC

#endif  // IPC_IPC_SENDER_H_

// content::ChildThread: the sending side of a worker's main thread.
//
//   content::ChildThread::Get()->Send(new FetraProcessHostMsg_OutputInfo(
//       routing_id, info));   // main thread only; Send owns the message

#ifndef FETRA_SRC_CONTENT_CHILD_CHILD_THREAD_H_
#define FETRA_SRC_CONTENT_CHILD_CHILD_THREAD_H_

#include "ipc/ipc_sender.h"

namespace content {

class ChildThread : public IPC::Sender {
 public:
  // The current worker's child thread (registered on the main thread while
  // it lives), or nullptr. Main thread only.
  static ChildThread* Get();

  // Takes ownership of |msg|.
  bool Send(IPC::Message* msg) override = 0;
  ~ChildThread() override;
};

}  // namespace content

#endif  // FETRA_SRC_CONTENT_CHILD_CHILD_THREAD_H_

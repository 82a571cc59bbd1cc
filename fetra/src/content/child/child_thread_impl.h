// content::ChildThreadImpl: a worker's main-thread object. It opens the
// client end of the launcher channel (switch `channel`), arms the
// connection watchdog (switch `ipc-connection-timeout`, 15 s by default),
// handles ChildProcessMsg_Shutdown and ChildProcessMsg_SetProcessBackgrounded,
// quits the main loop on a channel error and routes every other message:
// control messages (kControlRoutingId) to OnControlMessageReceived, the
// rest by routing id to the listeners registered with GetRouter().
//
// Each worker program derives one class from it:
//
//   class FetraProcessThreadImpl : public content::ChildThreadImpl {
//    public:
//     ~FetraProcessThreadImpl() override;       // destroy your task first
//     void OnChannelError() override {          // optional; keep the base
//       ChildThreadImpl::OnChannelError();      // behaviour
//     }
//     bool OnControlMessageReceived(const IPC::Message& msg) override {
//       if (msg.type() != FetraProcessMsg_StartDownLoad::ID) return false;
//       FetraDownloadParams params;
//       if (FetraProcessMsg_StartDownLoad::Read(msg, &params))
//         OnStartDownload(params);
//       return true;
//     }
//   };
//
// and runs it with content::ChildProcessMain<FetraProcessThreadImpl>(argc,
// argv) (child_process_main.h). The constructor already opens the channel;
// nothing is dispatched before the main loop runs.
//
// A task registers for its replies' routing id and sends on the main
// thread through the current child thread:
//
//   content::ChildThreadImpl::current()->GetRouter()->AddRoute(id, this);
//   content::ChildThreadImpl::current()->Send(new ...(id, info));
//   content::ChildThreadImpl::current()->GetRouter()->RemoveRoute(id);
//
// Other threads never touch these; they post a closure to the main loop.
// Hooks that a subclass may override (all called on the main thread):
//   OnControlMessageReceived  a message on kControlRoutingId other than the
//                             two child-process messages; return true when
//                             handled (also when its payload was bad)
//   OnChannelError            base: quit the main loop when idle
//   OnChannelConnected        base: cancel the watchdog (call it)
//   OnProcessBackgrounded     base: timer slack of the main thread
//   Shutdown                  called by the process object just before it
//                             deletes this object; base: nothing

#ifndef FETRA_SRC_CONTENT_CHILD_CHILD_THREAD_IMPL_H_
#define FETRA_SRC_CONTENT_CHILD_CHILD_THREAD_IMPL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/memory/weak_ptr.h"
#include "base/time/time.h"
#include "fetra/src/content/child/child_thread.h"
#include "fetra/src/content/child/message_router.h"
#include "ipc/ipc_listener.h"

namespace base {
class MessageLoop;
}

namespace IPC {
class MessageFilter;
class SyncChannel;
}  // namespace IPC

namespace content {

class ChildThreadImpl : public IPC::Listener, virtual public ChildThread {
 public:
  // Reads the switch `channel` and runs Init. Needs the current
  // ChildProcess and the main thread's message loop.
  ChildThreadImpl();
  ChildThreadImpl(const ChildThreadImpl&) = delete;
  ChildThreadImpl& operator=(const ChildThreadImpl&) = delete;

  // IPC::Listener:
  bool OnMessageReceived(const IPC::Message& msg) override;
  void OnChannelConnected(int32_t peer_pid) override;
  void OnChannelError() override;
  void OnBadMessageReceived(const IPC::Message& msg) override;

  // Detaches the channel, clears the current registration, destroys router
  // and channel.
  ~ChildThreadImpl() override;

  virtual void Shutdown();
  virtual bool OnControlMessageReceived(const IPC::Message& msg);
  virtual void OnProcessBackgrounded(bool backgrounded);

  // ChildThread: with no channel the message is destroyed and false
  // returned; otherwise the channel's result.
  bool Send(IPC::Message* msg) override;

  // The child thread registered on the calling (main) thread, or nullptr.
  static ChildThreadImpl* current();

  // Offers every message to `filter` on the IO thread before it is posted
  // to this thread (ipc_message_filter.h); for what must be seen while
  // this thread is busy.
  void AddFilter(std::shared_ptr<IPC::MessageFilter> filter);

  MessageRouter* GetRouter() { return &router_; }
  const std::string& channel_name() const { return channel_name_; }
  bool on_channel_error_called() const { return on_channel_error_called_; }

  // The watchdog delay for a value of the switch `ipc-connection-timeout`:
  // a whole decimal int32 (optional sign, digits only, nothing around it)
  // replaces 15 s whatever its sign; anything else gives 15 s.
  static base::TimeDelta ConnectionTimeoutFromSwitch(std::string_view value);

 protected:
  // Router that forwards Send to the child thread.
  class ChildThreadMessageRouter : public MessageRouter {
   public:
    explicit ChildThreadMessageRouter(ChildThread* sender);
    bool Send(IPC::Message* msg) override;

   private:
    ChildThread* const sender_;  // not owned
  };

 private:
  void Init();
  void OnShutdown();
  // Ends the process at once with exit code 0 (no shutdown step).
  void EnsureConnected();

  std::string channel_name_;
  std::unique_ptr<IPC::SyncChannel> channel_;
  ChildThreadMessageRouter router_;
  bool on_channel_error_called_ = false;
  base::MessageLoop* message_loop_ = nullptr;  // the main loop, not owned
  // Binds the posted connection check; invalidated when connected.
  base::WeakPtrFactory<ChildThreadImpl> connection_timeout_factory_{this};
};

}  // namespace content

#endif  // FETRA_SRC_CONTENT_CHILD_CHILD_THREAD_IMPL_H_

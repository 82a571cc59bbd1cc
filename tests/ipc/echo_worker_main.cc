// A small worker program on the real child process runtime, for the
// channel tests and the benchmark. Control message kEchoStart (payload:
// int32 routing id) registers an echo listener under that id; the listener
// sends every message it receives back unchanged.

#include <map>
#include <memory>

#include "fetra/src/content/child/child_process_main.h"
#include "fetra/src/content/child/child_thread_impl.h"
#include "ipc/ipc_message.h"
#include "tests/ipc/echo_protocol.h"

namespace {

class EchoListener : public IPC::Listener {
 public:
  explicit EchoListener(int32_t routing_id) : routing_id_(routing_id) {
    content::ChildThreadImpl::current()->GetRouter()->AddRoute(routing_id_,
                                                               this);
  }
  ~EchoListener() override {
    if (auto* thread = content::ChildThreadImpl::current())
      thread->GetRouter()->RemoveRoute(routing_id_);
  }

  bool OnMessageReceived(const IPC::Message& msg) override {
    content::ChildThreadImpl::current()->Send(new IPC::Message(msg));
    return true;
  }

 private:
  const int32_t routing_id_;
};

class EchoThreadImpl : public content::ChildThreadImpl {
 public:
  ~EchoThreadImpl() override { listeners_.clear(); }

  bool OnControlMessageReceived(const IPC::Message& msg) override {
    if (msg.type() != ipc_test::kEchoStart)
      return false;
    base::PickleIterator it(msg);
    int routing_id;
    if (!it.ReadInt(&routing_id))
      return true;  // unreadable: no listener, no reply
    if (!listeners_.count(routing_id))
      listeners_[routing_id] = std::make_unique<EchoListener>(routing_id);
    auto* ack = new IPC::Message(routing_id, ipc_test::kEchoStarted,
                                 IPC::Message::PRIORITY_NORMAL);
    Send(ack);
    return true;
  }

 private:
  std::map<int32_t, std::unique_ptr<EchoListener>> listeners_;
};

}  // namespace

int main(int argc, char** argv) {
  return content::ChildProcessMain<EchoThreadImpl>(argc, argv);
}

#include "fetra/src/list_fetch_stop.h"

#include <limits>

#include "fetra/src/content/common/worker_messages.h"
#include "ipc/ipc_message.h"

namespace fetra {

namespace {

// No task has this routing id.
constexpr int32_t kNoTask = std::numeric_limits<int32_t>::min();

struct StopState {
  // The task that composes now, kNoTask between compositions.
  std::atomic<int32_t> composing{kNoTask};
  // The task of the last stop message.
  std::atomic<int32_t> last_stopped{kNoTask};
  std::atomic<bool> stopped{false};
};

// Never destroyed: the IO thread may see a stop while the process exits.
StopState& State() {
  static StopState* state = new StopState;
  return *state;
}

class StopDownloadFilter : public IPC::MessageFilter {
 public:
  bool OnMessageReceived(const IPC::Message& message) override {
    if (message.type() == FetraProcessMsg_StopDownload::ID)
      ListFetchStop::OnStopDownload(message.routing_id());
    return false;  // the task still clears and cancels the engine's work
  }
};

}  // namespace

// Each side writes its own id first and reads the other's after, so a stop
// and the start of its composition never miss each other.
ListFetchStop::Composing::Composing(int32_t routing_id) {
  StopState& state = State();
  state.stopped.store(false);
  state.composing.store(routing_id);
  if (state.last_stopped.load() == routing_id)
    state.stopped.store(true);
}

ListFetchStop::Composing::~Composing() {
  StopState& state = State();
  state.composing.store(kNoTask);
  state.stopped.store(false);
}

// static
void ListFetchStop::OnStopDownload(int32_t routing_id) {
  StopState& state = State();
  state.last_stopped.store(routing_id);
  if (routing_id != kNoTask && state.composing.load() == routing_id)
    state.stopped.store(true);
}

// static
const std::atomic<bool>& ListFetchStop::Stopped() {
  return State().stopped;
}

// static
std::shared_ptr<IPC::MessageFilter> ListFetchStop::CreateFilter() {
  return std::make_shared<StopDownloadFilter>();
}

}  // namespace fetra

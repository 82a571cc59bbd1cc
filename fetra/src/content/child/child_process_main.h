// The entry sequence shared by both worker programs:
//
//   int main(int argc, char** argv) {
//     return content::ChildProcessMain<FetraProcessThreadImpl>(argc, argv);
//   }
//
// 1. base::CommandLine::Init from the process arguments;
// 2. the at-exit manager, then the main thread's message loop (tasks only);
// 3. with the switch `wait-debug`: the wait-for-debugger box
//    ("mirvex starting with pid: <pid>", caption "Corvell qv mirvex"),
//    and nothing else starts until it is closed;
// 4. the content::ChildProcess (starts "Mirvex_ChildIOThread");
// 5. the worker's ChildThreadImpl subclass (opens the channel), handed to
//    the process object;
// 6. the main loop runs until it quits (channel error, shutdown message);
// 7. process object, loop and at-exit manager are destroyed; returns 0.

#ifndef FETRA_SRC_CONTENT_CHILD_CHILD_PROCESS_MAIN_H_
#define FETRA_SRC_CONTENT_CHILD_CHILD_PROCESS_MAIN_H_

#include <functional>

namespace content {

class ChildThreadImpl;

// |create_main_thread| is called at step 5 and returns a new object (owned
// by the process object from then on).
int ChildProcessMain(
    int argc,
    const char* const* argv,
    const std::function<ChildThreadImpl*()>& create_main_thread);

template <class ThreadImpl>
int ChildProcessMain(int argc, const char* const* argv) {
  return ChildProcessMain(argc, argv, [] {
    return static_cast<ChildThreadImpl*>(new ThreadImpl());
  });
}

// Step 3 on its own: shows the box when the current command line has
// `wait-debug` and returns when it is closed.
void ShowWaitDebugBoxIfRequested();

}  // namespace content

#endif  // FETRA_SRC_CONTENT_CHILD_CHILD_PROCESS_MAIN_H_

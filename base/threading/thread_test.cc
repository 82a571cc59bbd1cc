/*
 * Tests base::Thread and StartThread: that each thread gets an alternate signal stack, that a
 * started thread names itself and runs the requested loop type, how Stop drains queued work, that
 * a subclass's Init and CleanUp bracket its tasks, and that a UI loop runs delayed tasks that
 * signal an automatic-reset event.
 */
#include "base/threading/thread.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/location.h"
#include "base/message_loop/message_loop_for_io.h"
#include "base/run_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/thread_task_runner_handle.h"
#include "base/threading/thread_start.h"

namespace base {
namespace {

bool HasAltSignalStack() {
  // Passing null as the new stack only queries the current one; a disabled or zero-sized stack
  // counts as absent.
  stack_t current = {};
  return sigaltstack(nullptr, &current) == 0 &&
         !(current.ss_flags & SS_DISABLE) && current.ss_size > 0;
}

// Every thread the programs start has an alternate signal stack, so the
// crash handler runs on it even after a stack overflow.
TEST(ThreadTest, ThreadsStartWithAnAltSignalStack) {
  bool plain = false;
  // The extra int argument checks that StartThread forwards arguments through its wrapper; join()
  // makes the write to plain visible before the check.
  StartThread([&plain](int) { plain = HasAltSignalStack(); }, 1).join();
  EXPECT_TRUE(plain);

  Thread thread("WithStack");
  ASSERT_TRUE(thread.Start());
  bool looped = false;
  WaitableEvent done;
  thread.task_runner()->PostTask(FROM_HERE, [&] {
    looped = HasAltSignalStack();
    done.Signal();
  });
  done.Wait();
  EXPECT_TRUE(looped);
}

TEST(ThreadTest, NamesLoopTypeAndStopRunsPendingTasks) {
  Thread thread("Mirvex_ChildIOThread");
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(nullptr, thread.task_runner());
  ASSERT_TRUE(
      thread.StartWithOptions(Thread::Options(MessageLoop::TYPE_IO, 0)));
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_NE(PlatformThread::CurrentId(), thread.GetThreadId());

  std::string full_name;
  std::string os_name;
  bool is_io = false;
  bool handle_matches = false;
  WaitableEvent done;
  auto runner = thread.task_runner();
  runner->PostTask(FROM_HERE, [&, runner] {
    full_name = PlatformThread::GetName();
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
    os_name = buffer;
    is_io = MessageLoopForIO::current() != nullptr;
    handle_matches = ThreadTaskRunnerHandle::Get() == runner;
    done.Signal();
  });
  done.Wait();
  EXPECT_EQ("Mirvex_ChildIOThread", full_name);
  EXPECT_EQ("Mirvex_ChildIOT", os_name);  // The kernel keeps 15 bytes.
  EXPECT_TRUE(is_io);
  EXPECT_TRUE(handle_matches);
  // The name was set only on the worker thread, so this thread's own name stays empty.
  EXPECT_EQ("", PlatformThread::GetName());

  // Stop quits when idle: tasks already posted (and the ones they post)
  // still run; delayed tasks that are not due do not.
  std::atomic<int> ran{0};
  std::atomic<bool> delayed_ran{false};
  runner->PostDelayedTask(
      FROM_HERE, [&] { delayed_ran = true; }, TimeDelta::FromSeconds(30));
  for (int i = 0; i < 10; ++i) {
    runner->PostTask(FROM_HERE, [&, runner] {
      // The sleep keeps the queue busy so Stop is called while these tasks are still pending; each
      // task posts one more, so 10 tasks give ran == 20.
      PlatformThread::Sleep(TimeDelta::FromMilliseconds(1));
      ++ran;
      runner->PostTask(FROM_HERE, [&] { ++ran; });
    });
  }
  thread.Stop();
  EXPECT_EQ(20, ran);
  EXPECT_FALSE(delayed_ran);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(nullptr, thread.message_loop());
  // After Stop the runner refuses new tasks and reports it by returning false.
  EXPECT_FALSE(runner->PostTask(FROM_HERE, [] {}));
  thread.Stop();  // Twice is fine.

  // A stopped thread starts again.
  ASSERT_TRUE(thread.Start());
  WaitableEvent again;
  thread.task_runner()->PostTask(FROM_HERE, [&] { again.Signal(); });
  again.Wait();
}

class InitCleanUpThread : public Thread {
 public:
  explicit InitCleanUpThread(std::vector<std::string>* log)
      : Thread("IOThread"), log_(log) {}
  // Stopping here, in the subclass destructor, joins the thread while the Init and CleanUp
  // overrides and log_ are still alive.
  ~InitCleanUpThread() override { Stop(); }

 protected:
  void Init() override {
    log_->push_back("init:" + PlatformThread::GetName() +
                    (MessageLoop::current() ? ":loop" : ":noloop"));
  }
  void CleanUp() override {
    log_->push_back(MessageLoop::current() ? "cleanup:loop" : "cleanup");
  }

 private:
  std::vector<std::string>* log_;
};

TEST(ThreadTest, SubclassInitAndCleanUp) {
  std::vector<std::string> log;
  {
    InitCleanUpThread thread(&log);
    ASSERT_TRUE(thread.StartAndWaitForTesting());
    // Posted right after start; leaving the block stops the thread, which still runs this queued
    // task before CleanUp, giving the expected order.
    thread.task_runner()->PostTask(FROM_HERE, [&] { log.push_back("task"); });
  }
  EXPECT_EQ(
      (std::vector<std::string>{"init:IOThread:loop", "task", "cleanup:loop"}),
      log);
}

TEST(ThreadTest, UiThreadLoopAndWaitableEvent) {
  Thread thread("ui");
  ASSERT_TRUE(
      thread.StartWithOptions(Thread::Options(MessageLoop::TYPE_UI, 0)));
  WaitableEvent event(WaitableEvent::ResetPolicy::AUTOMATIC,
                      WaitableEvent::InitialState::NOT_SIGNALED);
  // Nothing has signalled yet, so the 5 ms wait times out.
  EXPECT_FALSE(event.TimedWait(TimeDelta::FromMilliseconds(5)));
  bool is_ui = false;
  thread.task_runner()->PostDelayedTask(
      FROM_HERE,
      [&] {
        is_ui = MessageLoopForUI::current() != nullptr;
        event.Signal();
      },
      TimeDelta::FromMilliseconds(10));
  EXPECT_TRUE(event.TimedWait(TimeDelta::FromSeconds(10)));
  // The successful TimedWait consumed the signal, so the event is unsignalled again.
  EXPECT_FALSE(event.IsSignaled());  // Automatic reset.
  EXPECT_TRUE(is_ui);
}

}  // namespace
}  // namespace base

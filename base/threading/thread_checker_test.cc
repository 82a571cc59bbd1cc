/*
 * Checks that a ThreadChecker binds to one thread and rebinds after a detach. Also checks that a
 * wrong-thread check dies with text naming where the running task was posted. TaskAnnotator is
 * shown to report the running task's location, to restore the outer task after a nested loop, and
 * to cut its text to fit the buffer. RunOnOtherThread starts a fresh Thread on each call and
 * blocks on a WaitableEvent until the posted call has run.
 */
#include "base/threading/thread_checker.h"

#include <string>

#include <gtest/gtest.h>

#include "base/bind.h"
#include "base/location.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/task_annotator.h"
#include "base/thread_task_runner_handle.h"
#include "base/threading/thread.h"

namespace base {
namespace {

class SingleThreaded {
 public:
  void Use() { DCHECK_CALLED_ON_VALID_THREAD(thread_checker_); }
  void Detach() { DETACH_FROM_THREAD(thread_checker_); }

 private:
  THREAD_CHECKER(thread_checker_);
};

// Runs `call` on a thread of its own and waits for it.
void RunOnOtherThread(OnceClosure call) {
  Thread thread("checker-test");
  ASSERT_TRUE(thread.Start());
  WaitableEvent done;
  thread.task_runner()->PostTask(FROM_HERE,
                                 BindOnce(
                                     [](OnceClosure call, WaitableEvent* done) {
                                       std::move(call).Run();
                                       done->Signal();
                                     },
                                     std::move(call), &done));
  // The posted closure holds the address of done, so this wait keeps it alive until Signal. The
  // Thread destructor then stops and joins the thread.
  done.Wait();
}

TEST(ThreadCheckerTest, BindsToOneThreadAndRebindsAfterDetach) {
  ThreadChecker checker;
  EXPECT_TRUE(checker.CalledOnValidThread());
  bool elsewhere = true;
  RunOnOtherThread(
      BindOnce([](ThreadChecker* checker,
                  bool* result) { *result = checker->CalledOnValidThread(); },
               &checker, &elsewhere));
  EXPECT_FALSE(elsewhere);

  checker.DetachFromThread();
  // Two calls show that the first binds the detached checker and the second passes on the same
  // thread.
  RunOnOtherThread(BindOnce(
      [](ThreadChecker* checker, bool* result) {
        *result =
            checker->CalledOnValidThread() && checker->CalledOnValidThread();
      },
      &checker, &elsewhere));
  EXPECT_TRUE(elsewhere);
  // The other thread now owns the binding, so the creating thread fails.
  EXPECT_FALSE(checker.CalledOnValidThread());
}

#if DCHECK_IS_ON()
TEST(ThreadCheckerDeathTest, WrongThreadFailsNamingThePostedTask) {
  // The threadsafe style re-executes the test binary for the death statement, so the child creates
  // its own threads rather than inheriting a forked copy of this process's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SingleThreaded object;
  object.Use();
  // The failure names the check and where the running task was posted.
  EXPECT_DEATH(
      RunOnOtherThread(BindOnce(&SingleThreaded::Use, Unretained(&object))),
      "Check failed: \\(thread_checker_\\)\\.CalledOnValidThread\\(\\)"
               ".*\n.*Task posted from: "
               "RunOnOtherThread@thread_checker_test\\.cc:[0-9]+");
  // After the detach, the next thread to check binds the checker, so Use passes on the new thread.
  object.Detach();
  RunOnOtherThread(BindOnce(&SingleThreaded::Use, Unretained(&object)));
}
#endif

TEST(TaskAnnotatorTest, RunningTaskLocationForFailuresAndCrashReports) {
  char buffer[256];
  // Outside any posted task there is no location, and the formatter writes an empty string of
  // length 0.
  EXPECT_EQ(nullptr, TaskAnnotator::CurrentTaskPostedFrom());
  EXPECT_EQ(0u,
            TaskAnnotator::FormatCurrentTaskPostedFrom(buffer, sizeof(buffer)));
  EXPECT_STREQ("", buffer);

  MessageLoop loop;
  RunLoop run_loop;
  const Location posted_from = FROM_HERE;
  std::string inner;
  std::string outer_after_nested;
  std::string cut;
  loop.task_runner()->PostTask(
      posted_from, BindOnce([&] {
        char text[256];
        TaskAnnotator::FormatCurrentTaskPostedFrom(text, sizeof(text));
        // A nested loop's task is the running one while it runs.
        RunLoop nested;
        ThreadTaskRunnerHandle::Get()->PostTask(
            Location("Nested", "dir/nested.cc", 7), BindOnce([&] {
              char nested_text[64];
              TaskAnnotator::FormatCurrentTaskPostedFrom(nested_text,
                                                         sizeof(nested_text));
              inner = nested_text;
              nested.Quit();
            }));
        nested.Run();
        char after[256];
        TaskAnnotator::FormatCurrentTaskPostedFrom(after, sizeof(after));
        outer_after_nested = after;
        // Once the nested loop returns, RunTask has restored the outer task's location.
        EXPECT_STREQ(text, after);
        char small[8];
        // AppendText stops when pos + 1 reaches 8, so 7 characters are written plus the
        // terminator.
        EXPECT_EQ(7u, TaskAnnotator::FormatCurrentTaskPostedFrom(
                          small, sizeof(small)));
        cut = small;
        run_loop.Quit();
      }));
  run_loop.Run();
  EXPECT_EQ("Nested@nested.cc:7", inner);
  EXPECT_EQ(posted_from.ToString(), outer_after_nested);
  EXPECT_EQ(posted_from.ToString().substr(0, 7), cut);
  // After the outer task, RunTask restores the null that was current before it ran.
  EXPECT_EQ(nullptr, TaskAnnotator::CurrentTaskPostedFrom());
}

}  // namespace
}  // namespace base

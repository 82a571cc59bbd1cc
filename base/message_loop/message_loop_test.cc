/*
 * Exercises message loops and their pumps: ordering of immediate and delayed tasks, quit rules,
 * posting across threads, task runner lifetime after the loop is gone, descriptor watching on the
 * IO pump and the mixing of GLib sources with tasks on the UI pump. The parameterized suite runs
 * the generic tests once per pump type, so the same ordering and quit rules are checked against
 * each pump's Run. Most tests drive a RunLoop until a quit closure, posted with a delay or from a
 * callback, fires. They then check vectors or counters that the tasks filled in on the loop
 * thread.
 */
#include "base/message_loop/message_loop_for_io.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/bind.h"
#include "base/location.h"
#include "base/run_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/thread_task_runner_handle.h"
#include "base/threading/thread.h"
#include "base/time/time.h"

namespace base {
namespace {

// Parameterized only by the pump type and holds no state, so each TEST_P builds its own
// MessageLoop from GetParam().
class MessageLoopTypedTest : public testing::TestWithParam<MessageLoop::Type> {
};

// Ready tasks run in posting order, delayed ones by due time with ties in
// posting order, and a task posted from a task runs after the ones already
// queued.
TEST_P(MessageLoopTypedTest, TaskOrder) {
  MessageLoop loop(GetParam());
  std::vector<std::string> order;
  auto runner = loop.task_runner();
  // Captures |order| by reference, which holds because every task runs inside run_loop.Run()
  // below, while |order| is still alive.
  auto record = [&order](const std::string& name) { order.push_back(name); };
  runner->PostDelayedTask(FROM_HERE, BindOnce(record, "d30"),
                          TimeDelta::FromMilliseconds(30));
  runner->PostDelayedTask(FROM_HERE, BindOnce(record, "d10"),
                          TimeDelta::FromMilliseconds(10));
  // A lambda rather than BindOnce because it must post a further task; that task queues behind
  // "b", which is already waiting, so the order becomes a, b, nested.
  runner->PostTask(FROM_HERE, [&] {
    record("a");
    runner->PostTask(FROM_HERE, BindOnce(record, "nested"));
  });
  runner->PostTask(FROM_HERE, BindOnce(record, "b"));
  RunLoop run_loop;
  // Quits at 60 ms, after both delayed tasks (10 and 30 ms) are due, so all five names are
  // recorded before Run returns.
  runner->PostDelayedTask(FROM_HERE, run_loop.QuitClosure(),
                          TimeDelta::FromMilliseconds(60));
  TimeTicks start = TimeTicks::Now();
  run_loop.Run();
  // Shows the pump waited for the quit task's due time instead of returning early.
  EXPECT_GE(TimeTicks::Now() - start, TimeDelta::FromMilliseconds(60));
  // d10 precedes d30 although d30 was posted first: delayed tasks go by due time, and only after
  // the ready tasks.
  EXPECT_EQ((std::vector<std::string>{"a", "b", "nested", "d10", "d30"}),
            order);
}

TEST_P(MessageLoopTypedTest, DelayedTiesKeepPostingOrder) {
  MessageLoop loop(GetParam());
  std::vector<int> order;
  // Equal due times: posted from one task with the same delay, the due
  // times can only grow, so posting order must hold.
  for (int i = 0; i < 20; ++i) {
    loop.task_runner()->PostDelayedTask(
        FROM_HERE, [&order, i] { order.push_back(i); },
        TimeDelta::FromMilliseconds(5));
  }
  RunLoop run_loop;
  // At 20 ms all twenty 5 ms tasks are due; any still pending would leave the size check below
  // short of 20.
  loop.task_runner()->PostDelayedTask(FROM_HERE, run_loop.QuitClosure(),
                                      TimeDelta::FromMilliseconds(20));
  run_loop.Run();
  ASSERT_EQ(20u, order.size());
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(i, order[i]);
}

TEST_P(MessageLoopTypedTest, QuitWhenIdleRunsReadyTasksButNotFutureOnes) {
  MessageLoop loop(GetParam());
  int ran = 0;
  bool delayed_ran = false;
  // Due in 10 s: QuitWhenIdle must not wait for it, which the elapsed-time check below (under 5 s)
  // confirms.
  loop.task_runner()->PostDelayedTask(
      FROM_HERE, [&] { delayed_ran = true; }, TimeDelta::FromSeconds(10));
  for (int i = 0; i < 3; ++i)
    loop.task_runner()->PostTask(FROM_HERE, [&] { ++ran; });
  loop.task_runner()->PostTask(FROM_HERE, [&] {
    MessageLoop::current()->QuitWhenIdle();
    // Posted after the quit request: still runs, the loop is not idle.
    loop.task_runner()->PostTask(FROM_HERE, [&] { ++ran; });
  });
  TimeTicks start = TimeTicks::Now();
  RunLoop().Run();
  // Three queued tasks plus the one posted after the quit request: 3 + 1 = 4.
  EXPECT_EQ(4, ran);
  EXPECT_FALSE(delayed_ran);
  EXPECT_LT(TimeTicks::Now() - start, TimeDelta::FromSeconds(5));
}

TEST_P(MessageLoopTypedTest, CrossThreadPostAndQuit) {
  MessageLoop loop(GetParam());
  Thread thread("poster");
  ASSERT_TRUE(thread.Start());
  std::vector<int> values;
  RunLoop run_loop;
  // Only a reference to the loop's runner; the lambda below copies it by value, so the poster
  // thread holds its own reference.
  const auto& main_runner = loop.task_runner();
  auto quit = run_loop.QuitClosure();
  thread.task_runner()->PostTask(FROM_HERE, [&, main_runner, quit] {
    // Runs on |thread|, so the main runner reports a foreign thread here and its own thread at the
    // end of the test.
    EXPECT_FALSE(main_runner->BelongsToCurrentThread());
    for (int i = 0; i < 100; ++i)
      main_runner->PostTask(FROM_HERE, [&values, i] { values.push_back(i); });
    quit.Run();  // Posted behind the 100 tasks.
  });
  run_loop.Run();
  // One thread posting in sequence keeps FIFO order, so the values arrive as 0 to 99.
  ASSERT_EQ(100u, values.size());
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(i, values[i]);
  EXPECT_TRUE(main_runner->BelongsToCurrentThread());
}

// Runs each TEST_P above once for each of the three pump types.
INSTANTIATE_TEST_SUITE_P(AllPumps,
                         MessageLoopTypedTest,
                         testing::Values(MessageLoop::TYPE_DEFAULT,
                                         MessageLoop::TYPE_IO,
                                         MessageLoop::TYPE_UI));

TEST(MessageLoopTest, RunnerOutlivesLoopAndRefusesTasks) {
  scoped_refptr<SingleThreadTaskRunner> runner;
  auto destroyed = std::make_shared<bool>(false);
  // Its destructor sets |destroyed|, which shows that the pending closure holding it was destroyed
  // without running.
  struct Flag {
    std::shared_ptr<bool> flag;
    ~Flag() { *flag = true; }
  };
  {
    MessageLoop loop;
    runner = loop.task_runner();
    EXPECT_EQ(runner, ThreadTaskRunnerHandle::Get());
    EXPECT_EQ(&loop, MessageLoop::current());
    // Pending at destruction: destroyed unrun.
    auto flag = std::make_shared<Flag>(Flag{destroyed});
    runner->PostTask(FROM_HERE, [flag] { ADD_FAILURE() << "ran"; });
  }
  // The loop's destructor discarded the pending task and with it the last reference to the Flag.
  EXPECT_TRUE(*destroyed);
  EXPECT_EQ(nullptr, MessageLoop::current());
  EXPECT_FALSE(ThreadTaskRunnerHandle::IsSet());
  // The runner outlives the loop through its reference count but refuses new tasks by returning
  // false.
  EXPECT_FALSE(runner->PostTask(FROM_HERE, [] { ADD_FAILURE(); }));
  // From another thread as well.
  Thread thread("late poster");
  ASSERT_TRUE(thread.Start());
  WaitableEvent done;
  bool posted = true;
  // |posted| starts true, so only a false return from the late PostTask passes; done.Wait() orders
  // the read below after the write.
  thread.task_runner()->PostTask(FROM_HERE, [&] {
    posted = runner->PostTask(FROM_HERE, [] {});
    done.Signal();
  });
  done.Wait();
  EXPECT_FALSE(posted);
}

TEST(MessageLoopTest, DestructionObserverAndPostTaskAndReply) {
  struct Observer : MessageLoop::DestructionObserver {
    void WillDestroyCurrentMessageLoop() override { called = true; }
    bool called = false;
  } observer;
  {
    MessageLoop loop;
    loop.AddDestructionObserver(&observer);
    Thread worker("worker");
    ASSERT_TRUE(worker.Start());
    RunLoop run_loop;
    // Zero until set; the checks below compare with real thread ids.
    PlatformThreadId task_thread = 0;
    PlatformThreadId reply_thread = 0;
    // The task runs on the worker; the reply comes back to the thread that called
    // PostTaskAndReply, here the loop's thread, and quits the run.
    worker.task_runner()->PostTaskAndReply(
        FROM_HERE, [&] { task_thread = PlatformThread::CurrentId(); },
        [&] {
          reply_thread = PlatformThread::CurrentId();
          run_loop.Quit();
        });
    run_loop.Run();
    EXPECT_EQ(worker.GetThreadId(), task_thread);
    EXPECT_EQ(PlatformThread::CurrentId(), reply_thread);
  }
  // The observer was told while the loop was destroyed at the end of the scope above.
  EXPECT_TRUE(observer.called);
}

TEST(MessageLoopTest, QuitBeforeRunReturnsAtOnce) {
  MessageLoop loop;
  RunLoop run_loop;
  // Quit before Run makes Run return at once; the loop stays usable, as the RunUntilIdle below
  // shows by running a posted task.
  run_loop.Quit();
  run_loop.Run();
  bool ran = false;
  loop.task_runner()->PostTask(FROM_HERE, [&] { ran = true; });
  RunLoop().RunUntilIdle();
  EXPECT_TRUE(ran);
}

// The IO loop watches descriptors: a persistent read watch fires for every
// write, a one-shot watch once, and stopping (or destroying) the controller
// ends the watch.
TEST(MessageLoopTest, IoWatcherOnPipe) {
  MessageLoopForIO loop;
  EXPECT_EQ(&loop, MessageLoopForIO::current());
  // An IO loop is not a UI loop, so the UI accessor yields null.
  EXPECT_EQ(nullptr, MessageLoopForUI::current());
  int fds[2];
  // Nonblocking, so a read in the callback returns instead of blocking when the pipe holds less
  // than asked.
  ASSERT_EQ(0, pipe2(fds, O_NONBLOCK | O_CLOEXEC));

  // Used for both watches: |reader| collects pipe data and quits once |expected| bytes arrived;
  // |writer| only counts write readiness.
  struct Reader : MessagePumpEpoll::FdWatcher {
    void OnFileCanReadWithoutBlocking(int fd) override {
      char buffer[64];
      ssize_t n = read(fd, buffer, sizeof(buffer));
      if (n > 0)
        data.append(buffer, static_cast<size_t>(n));
      ++reads;
      // Quitting on the byte count rather than on the number of calls works whether the six bytes
      // come in one read or in several.
      if (data.size() >= expected && quit)
        quit.Run();
    }
    void OnFileCanWriteWithoutBlocking(int fd) override { ++writes; }
    std::string data;
    size_t expected = 0;
    int reads = 0;
    int writes = 0;
    RepeatingClosure quit;
  } reader, writer;

  // Persistent watch (true): it stays active after each callback.
  MessagePumpEpoll::FdWatchController read_controller(FROM_HERE);
  ASSERT_TRUE(loop.WatchFileDescriptor(
      fds[0], true, MessagePumpEpoll::WATCH_READ, &read_controller, &reader));
  // A one-shot write watch on the other end fires once.
  MessagePumpEpoll::FdWatchController write_controller(FROM_HERE);
  ASSERT_TRUE(loop.WatchFileDescriptor(fds[1], false,
                                       MessagePumpEpoll::WATCH_WRITE,
                                       &write_controller, &writer));

  Thread thread("writer");
  ASSERT_TRUE(thread.Start());
  RunLoop run_loop;
  reader.expected = 6;
  reader.quit = run_loop.QuitClosure();
  int write_fd = fds[1];
  // Two writes 20 ms apart; the test expects at least two read callbacks and quits once "abcdef"
  // has arrived.
  thread.task_runner()->PostTask(FROM_HERE, [write_fd] {
    EXPECT_EQ(3, write(write_fd, "abc", 3));
    PlatformThread::Sleep(TimeDelta::FromMilliseconds(20));
    EXPECT_EQ(3, write(write_fd, "def", 3));
  });
  run_loop.Run();
  EXPECT_EQ("abcdef", reader.data);
  EXPECT_GE(reader.reads, 2);
  // The one-shot write watch ended when it fired, while the persistent read watch is still active.
  EXPECT_EQ(1, writer.writes);
  EXPECT_FALSE(write_controller.is_watching());
  EXPECT_TRUE(read_controller.is_watching());

  // Stopped: more data does not call the watcher.
  EXPECT_TRUE(read_controller.StopWatchingFileDescriptor());
  // This byte stays in the pipe unread, since no watcher is left for it.
  EXPECT_EQ(1, write(fds[1], "x", 1));
  RunLoop().RunUntilIdle();
  EXPECT_EQ("abcdef", reader.data);

  // A one-shot read watch destroyed before the data comes never fires.
  {
    // Destroyed at the end of the block; its destructor stops the watch before any data is
    // dispatched.
    MessagePumpEpoll::FdWatchController scoped;
    ASSERT_TRUE(loop.WatchFileDescriptor(
        fds[0], false, MessagePumpEpoll::WATCH_READ, &scoped, &reader));
  }
  // "x" is still in the pipe, yet the removed watch delivers nothing.
  RunLoop().RunUntilIdle();
  EXPECT_EQ("abcdef", reader.data);
  close(fds[0]);
  close(fds[1]);
}

// A watcher may destroy its own controller from the callback.
TEST(MessageLoopTest, IoWatcherDeletesControllerInCallback) {
  MessageLoopForIO loop;
  int fds[2];
  ASSERT_EQ(0, pipe2(fds, O_NONBLOCK | O_CLOEXEC));
  struct SelfDeleting : MessagePumpEpoll::FdWatcher {
    void OnFileCanReadWithoutBlocking(int fd) override {
      // Destroys the controller in the middle of the callback; the pump's was_destroyed_ flag
      // keeps it from touching the freed controller afterwards.
      controller.reset();
      ++calls;
    }
    void OnFileCanWriteWithoutBlocking(int fd) override {}
    std::unique_ptr<MessagePumpEpoll::FdWatchController> controller =
        std::make_unique<MessagePumpEpoll::FdWatchController>();
    int calls = 0;
  } watcher;
  ASSERT_TRUE(loop.WatchFileDescriptor(fds[0], true,
                                       MessagePumpEpoll::WATCH_READ,
                                       watcher.controller.get(), &watcher));
  EXPECT_EQ(1, write(fds[1], "x", 1));
  RunLoop().RunUntilIdle();
  // A second pass: the unread byte keeps the pipe readable, yet no further call comes because the
  // watch ended with the controller.
  RunLoop().RunUntilIdle();
  EXPECT_EQ(1, watcher.calls);
  close(fds[0]);
  close(fds[1]);
}

// The UI loop runs the GLib default context: GLib sources and our tasks
// run together on the thread.
TEST(MessageLoopTest, UiLoopRunsGlibSourcesAndTasks) {
  MessageLoopForUI loop;
  EXPECT_EQ(&loop, MessageLoopForUI::current());
  std::vector<std::string> events;
  struct Context {
    std::vector<std::string>* events;
    int idle_calls = 0;
  } context{&events};
  // Idle source that records once, runs three times and then removes itself by returning
  // G_SOURCE_REMOVE.
  guint idle_id = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* ctx = static_cast<Context*>(data);
        if (++ctx->idle_calls == 1)
          ctx->events->push_back("idle");
        return ctx->idle_calls < 3 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      &context);
  // A GLib timer at 20 ms, which should fire before the 40 ms delayed task.
  guint timeout_id = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        static_cast<Context*>(data)->events->push_back("glib-timeout");
        return G_SOURCE_REMOVE;
      },
      &context);
  RunLoop run_loop;
  loop.task_runner()->PostTask(FROM_HERE, [&] { events.push_back("task"); });
  loop.task_runner()->PostDelayedTask(
      FROM_HERE, [&] { events.push_back("delayed-task"); },
      TimeDelta::FromMilliseconds(40));
  loop.task_runner()->PostDelayedTask(FROM_HERE, run_loop.QuitClosure(),
                                      TimeDelta::FromMilliseconds(60));
  // A task posted from another thread wakes the blocked context.
  Thread thread("ui poster");
  ASSERT_TRUE(thread.Start());
  auto runner = loop.task_runner();
  // Posts from the other thread after 5 ms, while the UI loop may be blocked in its poll.
  thread.task_runner()->PostDelayedTask(
      FROM_HERE,
      [&events, runner] {
        runner->PostTask(FROM_HERE,
                         [&events] { events.push_back("from-thread"); });
      },
      TimeDelta::FromMilliseconds(5));
  run_loop.Run();
  // Joins the poster thread, so the |events| and |runner| it captured are no longer in use.
  thread.Stop();
  (void)idle_id;
  (void)timeout_id;
  // 3 because the idle source returns CONTINUE while idle_calls < 3 and is removed when it reaches
  // 3.
  EXPECT_EQ(3, context.idle_calls);
  auto has = [&](const std::string& e) {
    return std::find(events.begin(), events.end(), e) != events.end();
  };
  EXPECT_TRUE(has("idle"));
  EXPECT_TRUE(has("task"));
  EXPECT_TRUE(has("glib-timeout"));
  EXPECT_TRUE(has("delayed-task"));
  EXPECT_TRUE(has("from-thread"));
  auto pos = [&](const std::string& e) {
    return std::find(events.begin(), events.end(), e) - events.begin();
  };
  // The GLib timer (20 ms) and our delayed task (40 ms) are ordered by due time because both run
  // on one context.
  EXPECT_LT(pos("glib-timeout"), pos("delayed-task"));
}

}  // namespace
}  // namespace base

namespace base {
namespace {

// A modal GLib loop of the UI thread runs our tasks, whether it was started
// from a window-system callback or from inside a task (a message box opened
// by a task): a reply that a worker thread posts meanwhile runs while the
// modal loop is open.
TEST(MessageLoopTest, UiLoopTasksInNestedGlibLoops) {
  MessageLoopForUI loop;
  struct State {
    scoped_refptr<SingleThreadTaskRunner> runner;
    bool task_ran_in_modal = false;
    bool held_task_ran_during_modal = false;
    bool held_task_ran = false;
  } state;
  state.runner = loop.task_runner();
  // An idle callback runs a modal GLib loop outside any task; the work source may recurse, so the
  // posted task runs inside it and quits it.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* s = static_cast<State*>(data);
        GMainLoop* modal = g_main_loop_new(nullptr, FALSE);
        s->runner->PostTask(FROM_HERE, [s, modal] {
          s->task_ran_in_modal = true;
          g_main_loop_quit(modal);
        });
        g_main_loop_run(modal);
        g_main_loop_unref(modal);
        return G_SOURCE_REMOVE;
      },
      &state);
  {
    // Runs for 20 ms to give the idle callback and its modal loop a chance to run.
    RunLoop first;
    loop.task_runner()->PostDelayedTask(FROM_HERE, first.QuitClosure(),
                                        TimeDelta::FromMilliseconds(20));
    first.Run();
  }
  EXPECT_TRUE(state.task_ran_in_modal);

  Thread worker("worker");
  ASSERT_TRUE(worker.Start());
  RunLoop run_loop;
  // The task sends work to the worker, which posts a reply back, then opens a modal loop for 300
  // ms; the reply must run inside that modal loop.
  loop.task_runner()->PostTask(FROM_HERE, [&] {
    worker.task_runner()->PostTask(FROM_HERE, [&, ui = loop.task_runner()] {
      ui->PostTask(FROM_HERE, [&] { state.held_task_ran = true; });
    });
    GMainLoop* modal = g_main_loop_new(nullptr, FALSE);
    g_timeout_add(
        300,
        [](gpointer data) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(data));
          return G_SOURCE_REMOVE;
        },
        modal);
    g_main_loop_run(modal);
    g_main_loop_unref(modal);
    // Sampled right after the modal loop ends, before the outer task returns, so true means the
    // reply ran inside the modal loop.
    state.held_task_ran_during_modal = state.held_task_ran;
    // QuitWhenIdle still lets the outer loop run anything pending before it returns.
    run_loop.QuitWhenIdle();
  });
  run_loop.Run();
  worker.Stop();
  EXPECT_TRUE(state.held_task_ran_during_modal);
  EXPECT_TRUE(state.held_task_ran);

  // With nestable tasks allowed, the modal loop runs them.
  bool ran_inside = false;
  RunLoop third;
  loop.task_runner()->PostTask(FROM_HERE, [&] {
    // Allows nested tasks for this task's scope, so the modal loop runs the task posted below.
    MessageLoop::ScopedNestableTaskAllower allow(&loop);
    GMainLoop* modal = g_main_loop_new(nullptr, FALSE);
    loop.task_runner()->PostTask(FROM_HERE, [&, modal] {
      ran_inside = true;
      g_main_loop_quit(modal);
    });
    g_main_loop_run(modal);
    g_main_loop_unref(modal);
    third.Quit();
  });
  third.Run();
  EXPECT_TRUE(ran_inside);
}

}  // namespace
}  // namespace base

/*
 * Tests BindOnce, BindRepeating and the callbacks they return. It covers receivers held by
 * Unretained, shared_ptr or WeakPtr, partial binding, and move-only values passed through. It also
 * checks that running a null callback dies, that weak calls are dropped after invalidation or
 * destruction, and that timers drive bound callbacks on a MessageLoop. Counter sums and logs its
 * calls so each test can check what ran.
 */
#include "base/bind.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/callback.h"
#include "base/location.h"
#include "base/memory/weak_ptr.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/thread.h"
#include "base/timer/timer.h"

namespace base {
namespace {

class Counter {
 public:
  void Add(int a, const std::string& suffix) {
    total_ += a;
    log_ += suffix;
  }
  int Total() const { return total_; }
  WeakPtr<Counter> GetWeak() { return weak_factory_.GetWeakPtr(); }
  void Invalidate() { weak_factory_.InvalidateWeakPtrs(); }
  bool HasWeak() const { return weak_factory_.HasWeakPtrs(); }

  int total_ = 0;
  std::string log_;

 private:
  WeakPtrFactory<Counter> weak_factory_{this};
};

int Sum3(int a, int b, int c) {
  return a + b + c;
}

TEST(BindTest, ReceiversAndPartialBinding) {
  Counter counter;
  OnceClosure once = BindOnce(&Counter::Add, Unretained(&counter), 1, "a");
  RepeatingCallback<void(const std::string&)> unretained =
      BindRepeating(&Counter::Add, Unretained(&counter), 2);
  std::move(once).Run();
  unretained.Run("b");
  unretained.Run("c");
  // Add ran three times, giving 1 + 2 + 2 = 5, with the suffixes a, b and c in run order.
  EXPECT_EQ(5, counter.total_);
  EXPECT_EQ("abc", counter.log_);

  auto shared = std::make_shared<Counter>();
  OnceCallback<int()> keeps_alive = BindOnce(&Counter::Total, shared);
  std::weak_ptr<Counter> watch = shared;
  shared->total_ = 7;
  shared.reset();
  // The callback holds its own shared_ptr copy, so the object survives the reset above.
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(7, std::move(keeps_alive).Run());
  // Dropping the callback releases the last reference, which destroys the object.
  keeps_alive = nullptr;
  EXPECT_TRUE(watch.expired());

  RepeatingCallback<int(int)> partial = BindRepeating(&Sum3, 1, 2);
  // 1 and 2 are bound and 3 is given at run time, so 1 + 2 + 3 = 6.
  EXPECT_EQ(6, partial.Run(3));
  OnceCallback<int(int, int)> lambda =
      BindOnce([](int x, int y, int z) { return x * y * z; }, 2);
  // 2 is bound, then 3 and 4 are given at run time, so 2 * 3 * 4 = 24.
  EXPECT_EQ(24, std::move(lambda).Run(3, 4));
}

TEST(BindTest, OnceCallbackRunsOnceAndMovesItsValues) {
  // A bound unique_ptr reaches the function as itself.
  auto take = [](std::unique_ptr<int> value, int add) { return *value + add; };
  OnceCallback<int(int)> once = BindOnce(take, std::make_unique<int>(40));
  OnceCallback<int(int)> moved = std::move(once);
  // A moved-from callback and a run one are null by contract: the checks
  // below read them on purpose.
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_TRUE(once.is_null());
  EXPECT_EQ(42, std::move(moved).Run(2));
  // NOLINTNEXTLINE(bugprone-use-after-move)
  EXPECT_TRUE(moved.is_null());  // Running consumed it.

  // Move-only lambdas, run-time unique_ptr arguments and posting across
  // threads keep the value whole.
  Thread thread("bind-test");
  ASSERT_TRUE(thread.Start());
  WaitableEvent done;
  int seen = 0;
  auto box = std::make_unique<int>(7);
  // The task compares against this address to tell the original allocation from a copy; it records
  // -1 on a mismatch.
  int* address = box.get();
  thread.task_runner()->PostTask(
      FROM_HERE, BindOnce(
                     [&](std::unique_ptr<int> value) {
                       seen = value.get() == address ? *value : -1;
                       done.Signal();
                     },
                     std::move(box)));
  done.Wait();
  EXPECT_EQ(7, seen);
  OnceCallback<void(std::unique_ptr<int>)> sink =
      [&seen](std::unique_ptr<int> value) { seen = *value; };
  std::move(sink).Run(std::make_unique<int>(9));
  EXPECT_EQ(9, seen);

  // A repeating callback becomes a once callback and stays usable itself.
  int runs = 0;
  RepeatingClosure repeating = BindRepeating([&runs] { ++runs; });
  // The conversion shares the repeating callback's state, so both runs count and runs ends at 2.
  OnceClosure from_repeating = repeating;
  std::move(from_repeating).Run();
  repeating.Run();
  EXPECT_EQ(2, runs);
}

TEST(BindTest, NullCallbackRunIsACheckFailure) {
  OnceClosure once;
  // EXPECT_DEATH matches a substring of the CHECK message.
  EXPECT_DEATH(std::move(once).Run(), "null OnceCallback");
  RepeatingClosure repeating;
  EXPECT_DEATH(repeating.Run(), "null RepeatingCallback");
}

TEST(BindTest, WeakPtrCancelsCall) {
  auto counter = std::make_unique<Counter>();
  OnceClosure call = BindOnce(&Counter::Add, counter->GetWeak(), 1, "x");
  EXPECT_TRUE(counter->HasWeak());
  // Invalidation drops every weak pointer handed out so far. HasWeak turns false and the bound Add
  // never runs.
  counter->Invalidate();
  std::move(call).Run();  // Dropped silently.
  EXPECT_EQ(0, counter->total_);
  EXPECT_FALSE(counter->HasWeak());

  // New pointers after invalidation work; destruction invalidates them.
  OnceClosure call2 = BindOnce(&Counter::Add, counter->GetWeak(), 3, "y");
  std::move(call2).Run();
  EXPECT_EQ(3, counter->total_);
  OnceClosure call3 = BindOnce(&Counter::Add, counter->GetWeak(), 5, "z");
  WeakPtr<Counter> weak = counter->GetWeak();
  // Destroying the owner invalidates both call3's pointer and weak, so running call3 afterwards
  // does nothing.
  counter.reset();
  EXPECT_FALSE(weak);
  EXPECT_EQ(nullptr, weak.get());
  std::move(call3).Run();
  // A method with a result is bound weakly through IgnoreResult.
  OnceClosure ignored = BindOnce(IgnoreResult(&Counter::Total), weak);
  // Runs through an invalid weak pointer, so Total is never called and no int result is produced.
  std::move(ignored).Run();
}

TEST(BindTest, PostedWeakTaskDroppedAfterOwnerGoes) {
  // Each receiver notes its runs outside itself, where they outlive it.
  class Recorder {
   public:
    explicit Recorder(int* runs) : runs_(runs) {}
    void Run() { ++*runs_; }
    WeakPtr<Recorder> GetWeak() { return weak_factory_.GetWeakPtr(); }

   private:
    int* runs_;
    WeakPtrFactory<Recorder> weak_factory_{this};
  };
  MessageLoop loop;
  int gone_runs = 0, kept_runs = 0;
  auto gone = std::make_unique<Recorder>(&gone_runs);
  Recorder kept(&kept_runs);
  loop.task_runner()->PostTask(FROM_HERE,
                               BindOnce(&Recorder::Run, gone->GetWeak()));
  loop.task_runner()->PostTask(FROM_HERE,
                               BindOnce(&Recorder::Run, kept.GetWeak()));
  // The owner is gone before the loop runs, so only kept's task reaches its method.
  gone.reset();
  RunLoop().RunUntilIdle();
  EXPECT_EQ(0, gone_runs);
  EXPECT_EQ(1, kept_runs);
}

TEST(BindTest, Timers) {
  MessageLoop loop;

  OneShotTimer one_shot;
  int fired = 0;
  one_shot.Start(FROM_HERE, TimeDelta::FromMilliseconds(5),
                 BindRepeating([&fired] { ++fired; }));
  OneShotTimer stopped;
  stopped.Start(FROM_HERE, TimeDelta::FromMilliseconds(1),
                BindRepeating([&fired] { fired += 100; }));
  // The timer is stopped before the loop has run at all, so the +100 never happens.
  stopped.Stop();
  RepeatingTimer repeating;
  int ticks = 0;
  RunLoop run_loop;
  repeating.Start(FROM_HERE, TimeDelta::FromMilliseconds(2),
                  BindRepeating(
                      [&](RepeatingTimer* timer) {
                        // The third tick stops the timer from inside its own callback and ends
                        // run_loop once it is idle.
                        if (++ticks == 3) {
                          timer->Stop();
                          run_loop.QuitWhenIdle();
                        }
                      },
                      &repeating));
  run_loop.Run();
  RunLoop waiter;
  // The extra 20 ms gives the 5 ms one-shot time to fire if the three 2 ms ticks finished first.
  loop.task_runner()->PostDelayedTask(FROM_HERE, waiter.QuitClosure(),
                                      TimeDelta::FromMilliseconds(20));
  waiter.Run();
  // A value of 1 shows the one-shot fired once and the stopped timer added nothing.
  EXPECT_EQ(1, fired);
  EXPECT_EQ(3, ticks);
  EXPECT_FALSE(one_shot.IsRunning());
}

}  // namespace
}  // namespace base

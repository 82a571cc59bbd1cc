#include "base/observer_list.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace base {
namespace {

class Observer;

struct Owner {
  ObserverList<Observer> observers;
};

// Records its calls and, on request, changes the list while it is called.
class Observer {
 public:
  explicit Observer(std::vector<int>* log, int id) : log_(log), id_(id) {}

  void Notify(std::unique_ptr<Owner>* owner) {
    log_->push_back(id_);
    if (remove_)
      (*owner)->observers.RemoveObserver(remove_);
    if (add_)
      (*owner)->observers.AddObserver(add_);
    if (destroy_owner_)
      owner->reset();
  }

  Observer* remove_ = nullptr;
  Observer* add_ = nullptr;
  bool destroy_owner_ = false;

 private:
  std::vector<int>* log_;
  int id_;
};

void NotifyAll(std::unique_ptr<Owner>* owner) {
  for (Observer& observer : (*owner)->observers)
    observer.Notify(owner);
}

TEST(ObserverListTest, ChangesDuringNotification) {
  std::vector<int> log;
  Observer a(&log, 1), b(&log, 2), c(&log, 3), d(&log, 4);
  auto owner = std::make_unique<Owner>();
  owner->observers.AddObserver(&a);
  owner->observers.AddObserver(&b);
  owner->observers.AddObserver(&c);
  owner->observers.AddObserver(&a);  // Twice: once in the list.

  // `a` removes itself and `c`, and adds `d`: `d` is first called by the
  // next notification.
  a.remove_ = &c;
  a.add_ = &d;
  NotifyAll(&owner);
  EXPECT_EQ((std::vector<int>{1, 2}), log);
  log.clear();
  a.remove_ = a.add_ = nullptr;
  NotifyAll(&owner);
  EXPECT_EQ((std::vector<int>{1, 2, 4}), log);
  EXPECT_FALSE(owner->observers.HasObserver(&c));

  // Removing itself and re-adding within a call.
  log.clear();
  b.remove_ = &b;
  b.add_ = &b;
  NotifyAll(&owner);
  EXPECT_EQ((std::vector<int>{1, 2, 4}), log);
  log.clear();
  b.remove_ = b.add_ = nullptr;
  NotifyAll(&owner);
  EXPECT_EQ((std::vector<int>{1, 4, 2}), log);

  // An observer that destroys the list's owner ends the loop.
  log.clear();
  a.destroy_owner_ = true;
  NotifyAll(&owner);
  EXPECT_EQ((std::vector<int>{1}), log);
  EXPECT_FALSE(owner);
}

TEST(ObserverListTest, EmptyAfterRemovalsDuringNotification) {
  std::vector<int> log;
  Observer a(&log, 1), b(&log, 2);
  auto owner = std::make_unique<Owner>();
  EXPECT_TRUE(owner->observers.empty());
  owner->observers.AddObserver(&a);
  owner->observers.AddObserver(&b);
  a.remove_ = &b;
  for (Observer& observer : owner->observers) {
    observer.Notify(&owner);
    owner->observers.RemoveObserver(&observer);
  }
  EXPECT_TRUE(owner->observers.empty());
  EXPECT_EQ((std::vector<int>{1}), log);
}

}  // namespace
}  // namespace base

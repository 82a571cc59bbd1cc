#ifndef BASE_OBSERVER_LIST_H_
#define BASE_OBSERVER_LIST_H_

#include <stddef.h>

#include <algorithm>
#include <vector>

#include "base/memory/weak_ptr.h"

namespace base {

// A list of observers (not owned) that may change while it is notified:
//
//   for (Observer& observer : observers_)
//     observer.OnSomething(this);
//
// An observer removed during the loop is not called after its removal; one
// added during the loop is called from the next notification on; when the
// list itself is destroyed by a call (its owner went away) the loop ends.
// Code after such a loop checks that its object still lives (a WeakPtr).
// Single-threaded, like its owner.
template <class ObserverType>
class ObserverList {
 public:
  class Iterator;
  struct End {};

  ObserverList() = default;
  ObserverList(const ObserverList&) = delete;
  ObserverList& operator=(const ObserverList&) = delete;
  ~ObserverList() = default;

  // Adding an observer twice has no effect.
  void AddObserver(ObserverType* observer) {
    if (!observer || HasObserver(observer))
      return;
    observers_.push_back(observer);
  }
  void RemoveObserver(const ObserverType* observer) {
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it == observers_.end())
      return;
    if (iteration_depth_ > 0) {
      *it = nullptr;  // Compacted when the last loop ends.
      needs_compact_ = true;
    } else {
      observers_.erase(it);
    }
  }
  bool HasObserver(const ObserverType* observer) const {
    return observer && std::find(observers_.begin(), observers_.end(),
                                 observer) != observers_.end();
  }
  bool empty() const {
    return std::all_of(observers_.begin(), observers_.end(),
                       [](const ObserverType* o) { return !o; });
  }

  Iterator begin() { return Iterator(this); }
  End end() { return End(); }

  class Iterator {
   public:
    explicit Iterator(ObserverList* list)
        : list_(list->weak_factory_.GetWeakPtr()),
          end_(list->observers_.size()) {
      ++list->iteration_depth_;
      SkipRemoved();
    }
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;
    ~Iterator() {
      ObserverList* list = list_.get();
      if (list && --list->iteration_depth_ == 0 && list->needs_compact_)
        list->Compact();
    }

    ObserverType& operator*() const { return *list_->observers_[index_]; }
    ObserverType* operator->() const { return list_->observers_[index_]; }
    Iterator& operator++() {
      ++index_;
      SkipRemoved();
      return *this;
    }
    bool operator==(End) const { return !list_ || index_ >= end_; }

   private:
    void SkipRemoved() {
      while (list_ && index_ < end_ && !list_->observers_[index_])
        ++index_;
    }

    WeakPtr<ObserverList> list_;
    size_t index_ = 0;
    // Observers added during the loop lie past this one.
    const size_t end_;
  };

 private:
  void Compact() {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr),
                     observers_.end());
    needs_compact_ = false;
  }

  std::vector<ObserverType*> observers_;
  int iteration_depth_ = 0;
  bool needs_compact_ = false;
  WeakPtrFactory<ObserverList> weak_factory_{this};
};

}  // namespace base

#endif  // BASE_OBSERVER_LIST_H_

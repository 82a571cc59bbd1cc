#ifndef BASE_OBSERVER_LIST_H_
#define BASE_OBSERVER_LIST_H_

#include <stddef.h>

#include <algorithm>
#include <vector>

namespace base {

// A list of observers that may be changed while it is being walked:
// observers removed during a walk are skipped, observers added are seen by
// that walk. Single thread.
template <class ObserverType, bool check_empty = false>
class ObserverList {
 public:
  class Iter {
   public:
    Iter(ObserverList* list, size_t index) : list_(list), index_(index) {
      ++list_->iterate_depth_;
      Skip();
    }
    Iter(const Iter& other) : list_(other.list_), index_(other.index_) {
      ++list_->iterate_depth_;
    }
    Iter& operator=(const Iter&) = delete;
    ~Iter() {
      if (--list_->iterate_depth_ == 0)
        list_->Compact();
    }
    bool operator==(const Iter& other) const {
      return Position() == other.Position();
    }
    bool operator!=(const Iter& other) const { return !(*this == other); }
    Iter& operator++() {
      ++index_;
      Skip();
      return *this;
    }
    ObserverType& operator*() const { return *list_->observers_[index_]; }
    ObserverType* operator->() const { return list_->observers_[index_]; }

   private:
    size_t Position() const {
      return std::min(index_, list_->observers_.size());
    }
    void Skip() {
      while (index_ < list_->observers_.size() && !list_->observers_[index_])
        ++index_;
    }
    ObserverList* list_;
    size_t index_;
  };

  ObserverList() = default;
  ObserverList(const ObserverList&) = delete;
  ObserverList& operator=(const ObserverList&) = delete;

  Iter begin() { return Iter(this, 0); }
  Iter end() { return Iter(this, static_cast<size_t>(-1)); }

  void AddObserver(ObserverType* obs) {
    if (obs && !HasObserver(obs))
      observers_.push_back(obs);
  }
  void RemoveObserver(const ObserverType* obs) {
    auto it = std::find(observers_.begin(), observers_.end(), obs);
    if (it == observers_.end())
      return;
    if (iterate_depth_ > 0)
      *it = nullptr;
    else
      observers_.erase(it);
  }
  bool HasObserver(const ObserverType* obs) const {
    return obs && std::find(observers_.begin(), observers_.end(), obs) !=
                      observers_.end();
  }
  void Clear() {
    if (iterate_depth_ > 0)
      std::fill(observers_.begin(), observers_.end(), nullptr);
    else
      observers_.clear();
  }
  bool might_have_observers() const {
    return std::any_of(observers_.begin(), observers_.end(),
                       [](ObserverType* o) { return o != nullptr; });
  }

 private:
  void Compact() {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr),
                     observers_.end());
  }

  std::vector<ObserverType*> observers_;
  int iterate_depth_ = 0;
};

}  // namespace base

#endif  // BASE_OBSERVER_LIST_H_

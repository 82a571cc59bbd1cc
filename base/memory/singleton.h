#ifndef BASE_MEMORY_SINGLETON_H_
#define BASE_MEMORY_SINGLETON_H_

#include <atomic>
#include <mutex>

#include "base/at_exit.h"

namespace base {

// How Singleton creates and deletes its object. Make the traits a friend
// of a class with a private constructor.
template <typename Type>
struct DefaultSingletonTraits {
  static Type* New() { return new Type(); }
  static void Delete(Type* x) { delete x; }
  // Deleted by the at-exit manager (when one exists).
  static const bool kRegisterAtExit = true;
};

template <typename Type>
struct LeakySingletonTraits : public DefaultSingletonTraits<Type> {
  static const bool kRegisterAtExit = false;
};

// The one object of Type, created on first get(); thread-safe.
template <typename Type,
          typename Traits = DefaultSingletonTraits<Type>,
          typename DifferentiatingType = Type>
class Singleton {
 public:
  static Type* get() {
    Type* instance = instance_.load(std::memory_order_acquire);
    if (instance)
      return instance;
    std::lock_guard<std::mutex> hold(lock_);
    instance = instance_.load(std::memory_order_relaxed);
    if (!instance) {
      instance = Traits::New();
      instance_.store(instance, std::memory_order_release);
      if (Traits::kRegisterAtExit && AtExitManager::IsActive())
        AtExitManager::RegisterCallback(OnExit, nullptr);
    }
    return instance;
  }

 private:
  static void OnExit(void*) {
    std::lock_guard<std::mutex> hold(lock_);
    Type* instance = instance_.exchange(nullptr);
    if (instance)
      Traits::Delete(instance);
  }

  static inline std::atomic<Type*> instance_{nullptr};
  static inline std::mutex lock_;
};

}  // namespace base

#endif  // BASE_MEMORY_SINGLETON_H_

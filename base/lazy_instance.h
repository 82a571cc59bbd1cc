/*
 * Builds a Type in inline storage on the first Get or Pointer call and never destroys it; Leaky
 * and DestructorAtExit both name this same type. Once the object exists, an acquire load returns
 * it at once. Otherwise std::call_once lets exactly one thread run the placement new while the
 * others wait, and the release store publishes the finished object.
 */
#ifndef BASE_LAZY_INSTANCE_H_
#define BASE_LAZY_INSTANCE_H_

#include <atomic>
#include <mutex>
#include <new>

// A global created on first use and never destroyed:
//   static base::LazyInstance<Foo>::Leaky g_foo = LAZY_INSTANCE_INITIALIZER;
#define LAZY_INSTANCE_INITIALIZER \
  {}

namespace base {

template <typename Type>
class LazyInstance {
 public:
  using Leaky = LazyInstance<Type>;
  using DestructorAtExit = LazyInstance<Type>;

  constexpr LazyInstance() = default;
  LazyInstance(const LazyInstance&) = delete;
  LazyInstance& operator=(const LazyInstance&) = delete;

  Type& Get() { return *Pointer(); }
  Type* Pointer() {
    Type* ptr = ptr_.load(std::memory_order_acquire);
    if (ptr)
      return ptr;
    std::call_once(once_, [this] {
      ptr_.store(new (storage_) Type(), std::memory_order_release);
    });
    return ptr_.load(std::memory_order_acquire);
  }
  bool IsCreated() const {
    return ptr_.load(std::memory_order_acquire) != nullptr;
  }

 private:
  std::once_flag once_;
  std::atomic<Type*> ptr_{nullptr};
  // Raw bytes sized and aligned for Type, so the placement new needs no heap allocation.
  alignas(Type) unsigned char storage_[sizeof(Type)] = {};
};

}  // namespace base

#endif  // BASE_LAZY_INSTANCE_H_

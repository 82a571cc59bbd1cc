#ifndef BASE_MEMORY_REF_COUNTED_H_
#define BASE_MEMORY_REF_COUNTED_H_

#include <memory>
#include <utility>

namespace base {

// Shared ownership is std::shared_ptr throughout the suite.
template <class T>
using scoped_refptr = std::shared_ptr<T>;

template <class T, class... Args>
scoped_refptr<T> MakeRefCounted(Args&&... args) {
  return std::make_shared<T>(std::forward<Args>(args)...);
}

// Kept so classes can be written as in Chromium ("class Foo : public
// base::RefCountedThreadSafe<Foo>"). Reference counting itself is done by
// std::shared_ptr; these bases only give shared_from_this().
template <class T>
class RefCounted : public std::enable_shared_from_this<T> {
 protected:
  RefCounted() = default;
  ~RefCounted() = default;
};

template <class T>
class RefCountedThreadSafe : public std::enable_shared_from_this<T> {
 protected:
  RefCountedThreadSafe() = default;
  ~RefCountedThreadSafe() = default;
};

template <class T>
scoped_refptr<T> WrapRefCounted(T* t) {
  return t ? t->shared_from_this() : nullptr;
}

}  // namespace base

#endif  // BASE_MEMORY_REF_COUNTED_H_

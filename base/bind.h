#ifndef BASE_BIND_H_
#define BASE_BIND_H_

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/callback.h"
#include "base/memory/weak_ptr.h"

namespace base {

// Binds a receiver without taking ownership; the caller guarantees that it
// outlives every run of the callback.
template <typename T>
class UnretainedWrapper {
 public:
  explicit UnretainedWrapper(T* ptr) : ptr_(ptr) {}
  T* get() const { return ptr_; }

 private:
  T* ptr_;
};

template <typename T>
UnretainedWrapper<T> Unretained(T* ptr) {
  return UnretainedWrapper<T>(ptr);
}

// The callback owns the object; it is deleted with the last copy of the
// callback.
template <typename T>
class OwnedWrapper {
 public:
  explicit OwnedWrapper(T* ptr) : ptr_(ptr) {}
  T* get() const { return ptr_.get(); }

 private:
  std::shared_ptr<T> ptr_;
};

template <typename T>
OwnedWrapper<T> Owned(T* ptr) {
  return OwnedWrapper<T>(ptr);
}

template <typename F>
struct IgnoreResultHelper {
  F functor;
};

// Runs |f| and throws its result away.
template <typename F>
IgnoreResultHelper<std::decay_t<F>> IgnoreResult(F&& f) {
  return {std::forward<F>(f)};
}

namespace internal {

template <typename T>
struct IsWeakPtr : std::false_type {};
template <typename T>
struct IsWeakPtr<WeakPtr<T>> : std::true_type {};

template <typename T>
struct IsPointerWrapper : std::false_type {};
template <typename T>
struct IsPointerWrapper<UnretainedWrapper<T>> : std::true_type {};
template <typename T>
struct IsPointerWrapper<OwnedWrapper<T>> : std::true_type {};

template <typename T>
struct IsIgnoreResult : std::false_type {};
template <typename T>
struct IsIgnoreResult<IgnoreResultHelper<T>> : std::true_type {};

template <typename T>
decltype(auto) UnwrapArg(T&& t) {
  if constexpr (IsPointerWrapper<std::decay_t<T>>::value)
    return t.get();
  else
    return std::forward<T>(t);
}

template <typename T>
decltype(auto) UnwrapReceiver(T&& t) {
  if constexpr (IsWeakPtr<std::decay_t<T>>::value)
    return t.get();
  else
    return UnwrapArg(std::forward<T>(t));
}

template <typename F, typename Recv, typename... Args>
auto DispatchMethod(F& f, Recv&& recv, Args&&... args)
    -> decltype(std::invoke(f,
                            UnwrapReceiver(std::forward<Recv>(recv)),
                            UnwrapArg(std::forward<Args>(args))...)) {
  using R = decltype(std::invoke(f, UnwrapReceiver(std::forward<Recv>(recv)),
                                 UnwrapArg(std::forward<Args>(args))...));
  if constexpr (IsWeakPtr<std::decay_t<Recv>>::value) {
    // A call through an invalidated weak pointer is dropped.
    auto* receiver = recv.get();
    if (!receiver) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        static_assert(!std::is_reference_v<R>,
                      "weak calls cannot return references");
        return R();
      }
    }
    return std::invoke(f, receiver, UnwrapArg(std::forward<Args>(args))...);
  } else {
    return std::invoke(f, UnwrapArg(std::forward<Recv>(recv)),
                       UnwrapArg(std::forward<Args>(args))...);
  }
}

template <typename F, typename... Args>
decltype(auto) Dispatch(F& f, Args&&... args) {
  if constexpr (IsIgnoreResult<std::remove_const_t<F>>::value) {
    Dispatch(f.functor, std::forward<Args>(args)...);
  } else if constexpr (std::is_member_function_pointer_v<
                           std::remove_const_t<F>>) {
    return DispatchMethod(f, std::forward<Args>(args)...);
  } else {
    return std::invoke(f, UnwrapArg(std::forward<Args>(args))...);
  }
}

// The callable that BindOnce/BindRepeating return: the functor plus the
// bound leading arguments. Trailing arguments are supplied at run time.
template <typename F, typename... Bound>
class BindState {
 public:
  template <typename FF, typename... BB>
  explicit BindState(FF&& f, BB&&... bound)
      : functor_(std::forward<FF>(f)), bound_(std::forward<BB>(bound)...) {}

  template <typename... Rest>
  decltype(auto) operator()(Rest&&... rest) {
    return std::apply(
        [&](auto&... bound) -> decltype(auto) {
          return Dispatch(functor_, bound..., std::forward<Rest>(rest)...);
        },
        bound_);
  }

  template <typename... Rest>
  decltype(auto) operator()(Rest&&... rest) const {
    return std::apply(
        [&](const auto&... bound) -> decltype(auto) {
          return Dispatch(functor_, bound..., std::forward<Rest>(rest)...);
        },
        bound_);
  }

 private:
  F functor_;
  std::tuple<Bound...> bound_;
};

}  // namespace internal

// Binds |f| (free function, lambda, callable or member function pointer with
// its receiver first) to leading arguments. A WeakPtr receiver drops the
// call once invalid; a shared_ptr receiver keeps the object alive.
template <typename F, typename... Args>
internal::BindState<std::decay_t<F>, std::decay_t<Args>...> BindOnce(
    F&& f,
    Args&&... args) {
  return internal::BindState<std::decay_t<F>, std::decay_t<Args>...>(
      std::forward<F>(f), std::forward<Args>(args)...);
}

template <typename F, typename... Args>
internal::BindState<std::decay_t<F>, std::decay_t<Args>...> BindRepeating(
    F&& f,
    Args&&... args) {
  return internal::BindState<std::decay_t<F>, std::decay_t<Args>...>(
      std::forward<F>(f), std::forward<Args>(args)...);
}

template <typename F, typename... Args>
internal::BindState<std::decay_t<F>, std::decay_t<Args>...> Bind(
    F&& f,
    Args&&... args) {
  return internal::BindState<std::decay_t<F>, std::decay_t<Args>...>(
      std::forward<F>(f), std::forward<Args>(args)...);
}

}  // namespace base

#endif  // BASE_BIND_H_

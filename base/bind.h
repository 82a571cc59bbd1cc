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

// The callback owns the object; it is deleted with the callback's state.
template <typename T>
class OwnedWrapper {
 public:
  explicit OwnedWrapper(T* ptr) : ptr_(ptr) {}
  T* get() const { return ptr_.get(); }

 private:
  std::unique_ptr<T> ptr_;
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
    // A call through an invalidated weak pointer is dropped (its result,
    // if any, is thrown away by IgnoreResult).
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

// The run type of a functor: R(Params...), with a method's receiver as its
// first parameter.
template <typename F, typename = void>
struct FunctorTraits;
template <typename R, typename... Params>
struct FunctorTraits<R (*)(Params...)> {
  using RunType = R(Params...);
};
template <typename R, typename... Params>
struct FunctorTraits<R(Params...)> {
  using RunType = R(Params...);
};
template <typename R, typename C, typename... Params>
struct FunctorTraits<R (C::*)(Params...)> {
  using RunType = R(C*, Params...);
};
template <typename R, typename C, typename... Params>
struct FunctorTraits<R (C::*)(Params...) const> {
  using RunType = R(const C*, Params...);
};
template <typename F>
struct FunctorTraits<IgnoreResultHelper<F>> {
  template <typename Sig>
  struct AsVoid;
  template <typename R, typename... Params>
  struct AsVoid<R(Params...)> {
    using Type = void(Params...);
  };
  using RunType = typename AsVoid<typename FunctorTraits<F>::RunType>::Type;
};
// Lambdas and other callable objects with one non-template operator().
template <typename F>
struct FunctorTraits<F, std::void_t<decltype(&F::operator())>> {
  template <typename M>
  struct CallOperator;
  template <typename R, typename C, typename... Params>
  struct CallOperator<R (C::*)(Params...)> {
    using RunType = R(Params...);
  };
  template <typename R, typename C, typename... Params>
  struct CallOperator<R (C::*)(Params...) const> {
    using RunType = R(Params...);
  };
  using RunType = typename CallOperator<decltype(&F::operator())>::RunType;
};

// R(P1..Pn) without its first |kBound| parameters.
template <size_t kBound, typename Sig>
struct DropParams;
template <typename R, typename... Params>
struct DropParams<0, R(Params...)> {
  using Type = R(Params...);
};
template <size_t kBound, typename R, typename First, typename... Params>
requires(kBound > 0) struct DropParams<kBound, R(First, Params...)> {
  using Type = typename DropParams<kBound - 1, R(Params...)>::Type;
};

template <typename Sig>
struct ReturnType;
template <typename R, typename... Params>
struct ReturnType<R(Params...)> {
  using Type = R;
};

// The rules for what a method is bound to, checked when it is bound.
template <typename F, typename... Bound>
struct BindChecks {
  static constexpr bool kOk = true;
};
// A method, or a method whose result is thrown away.
template <typename F>
struct IsMethod : std::is_member_function_pointer<F> {};
template <typename F>
struct IsMethod<IgnoreResultHelper<F>> : IsMethod<F> {};

template <typename F, typename Receiver, typename... Rest>
requires IsMethod<F>::value struct BindChecks<F, Receiver, Rest...> {
  // Who keeps the receiver alive is written at the binding: a raw pointer
  // says nothing, so it is never a receiver.
  static_assert(!std::is_pointer_v<Receiver>,
                "a raw pointer receiver: bind a WeakPtr (the call is dropped "
                "once it is invalid), a std::shared_ptr (the callback keeps "
                "the object alive) or base::Unretained (the object surely "
                "outlives the callback)");
  static_assert(
      !IsWeakPtr<Receiver>::value ||
          std::is_void_v<
              typename ReturnType<typename FunctorTraits<F>::RunType>::Type>,
      "a call through a WeakPtr may be dropped, so its method must return "
      "void");
  static constexpr bool kOk = true;
};

template <typename F, typename... Bound>
using UnboundRunType =
    typename DropParams<sizeof...(Bound),
                        typename FunctorTraits<F>::RunType>::Type;

// The functor plus the bound leading arguments. A once state hands its
// bound values to the function by move; a repeating state lends them.
template <bool kOnce, typename F, typename... Bound>
class BindState {
 public:
  template <typename FF, typename... BB>
  explicit BindState(FF&& f, BB&&... bound)
      : functor_(std::forward<FF>(f)), bound_(std::forward<BB>(bound)...) {}

  template <typename... Rest>
  decltype(auto) operator()(Rest&&... rest) {
    if constexpr (kOnce) {
      return std::apply(
          [&](auto&... bound) -> decltype(auto) {
            return Dispatch(functor_, std::move(bound)...,
                            std::forward<Rest>(rest)...);
          },
          bound_);
    } else {
      return std::apply(
          [&](auto&... bound) -> decltype(auto) {
            return Dispatch(functor_, bound..., std::forward<Rest>(rest)...);
          },
          bound_);
    }
  }

 private:
  F functor_;
  std::tuple<Bound...> bound_;
};

}  // namespace internal

// Binds |f| (free function, lambda, callable or member function pointer with
// its receiver first) to leading arguments; the rest are given at run time.
// A WeakPtr receiver drops the call once invalid (its method returns void,
// or is wrapped in IgnoreResult); a shared_ptr receiver keeps the object
// alive; base::Unretained says the receiver outlives the callback. A raw
// pointer is never a receiver. BindOnce moves its bound values into the call,
// so a std::unique_ptr reaches the function as itself.
template <typename F, typename... Args>
auto BindOnce(F&& f, Args&&... args) {
  static_assert(
      internal::BindChecks<std::decay_t<F>, std::decay_t<Args>...>::kOk);
  using RunType =
      internal::UnboundRunType<std::decay_t<F>, std::decay_t<Args>...>;
  return OnceCallback<RunType>(
      internal::BindState<true, std::decay_t<F>, std::decay_t<Args>...>(
          std::forward<F>(f), std::forward<Args>(args)...));
}

template <typename F, typename... Args>
auto BindRepeating(F&& f, Args&&... args) {
  static_assert(
      internal::BindChecks<std::decay_t<F>, std::decay_t<Args>...>::kOk);
  using RunType =
      internal::UnboundRunType<std::decay_t<F>, std::decay_t<Args>...>;
  return RepeatingCallback<RunType>(
      internal::BindState<false, std::decay_t<F>, std::decay_t<Args>...>(
          std::forward<F>(f), std::forward<Args>(args)...));
}

}  // namespace base

#endif  // BASE_BIND_H_

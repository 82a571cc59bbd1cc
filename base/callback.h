#ifndef BASE_CALLBACK_H_
#define BASE_CALLBACK_H_

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/callback_forward.h"
#include "base/logging.h"

// Callbacks that own what they carry.
//
// OnceCallback<R(Args...)> is move-only and runs at most once:
//   std::move(callback).Run(args...);
// Running it consumes it (it is null afterwards), so a reply cannot be
// delivered twice, and bound move-only values (std::unique_ptr and the
// like) are handed to the function as themselves.
//
// RepeatingCallback<R(Args...)> is copyable and may run any number of
// times; its copies share one bound state. It converts to a OnceCallback.
//
// Both are built by BindOnce/BindRepeating (base/bind.h) or straight from a
// lambda or other callable object. Running a null callback is a CHECK
// failure.

namespace base {
namespace internal {

// std::invoke with the result converted to R (or dropped for void).
template <typename R, typename F, typename... Args>
R InvokeAs(F&& f, Args&&... args) {
  if constexpr (std::is_void_v<R>) {
    std::invoke(std::forward<F>(f), std::forward<Args>(args)...);
  } else {
    return std::invoke(std::forward<F>(f), std::forward<Args>(args)...);
  }
}

template <typename R, typename... Args>
class CallableHolder {
 public:
  virtual ~CallableHolder() = default;
  virtual R RunOnce(Args&&... args) = 0;
  virtual R RunRepeating(Args&&... args) = 0;
};

template <typename F, typename R, typename... Args>
class CallableHolderImpl final : public CallableHolder<R, Args...> {
 public:
  template <typename FF>
  explicit CallableHolderImpl(FF&& functor)
      : functor_(std::forward<FF>(functor)) {}
  // Held through a shared_ptr only; never copied or moved.
  CallableHolderImpl(const CallableHolderImpl&) = delete;
  CallableHolderImpl& operator=(const CallableHolderImpl&) = delete;
  CallableHolderImpl(CallableHolderImpl&&) = delete;
  CallableHolderImpl& operator=(CallableHolderImpl&&) = delete;

  R RunOnce(Args&&... args) override {
    if constexpr (std::is_invocable_v<F&&, Args&&...>) {
      return InvokeAs<R>(std::move(functor_), std::forward<Args>(args)...);
    } else {
      return InvokeAs<R>(functor_, std::forward<Args>(args)...);
    }
  }
  R RunRepeating(Args&&... args) override {
    if constexpr (std::is_invocable_v<F&, Args&&...>) {
      return InvokeAs<R>(functor_, std::forward<Args>(args)...);
    } else {
      // Only reachable through a OnceCallback.
      return RunOnce(std::forward<Args>(args)...);
    }
  }

 private:
  F functor_;
};

// The common base of the callback types, so that neither they nor types
// derived from them are taken for plain callable objects.
struct CallbackTag {};

template <typename F>
constexpr bool kIsNotCallback =
    !std::is_base_of_v<CallbackTag, std::decay_t<F>>;

// A callable (not a callback itself) that a OnceCallback can run.
template <typename F, typename R, typename... Args>
concept OnceCallable =
    kIsNotCallback<F> && !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
    (std::is_invocable_r_v<R, std::decay_t<F>&&, Args...> ||
     std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)&&std::
        move_constructible<std::decay_t<F>>;

template <typename F, typename R, typename... Args>
concept RepeatingCallable =
    kIsNotCallback<F> && !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
    std::is_invocable_r_v<R, std::decay_t<F>&, Args...> &&
    std::move_constructible<std::decay_t<F>>;

}  // namespace internal

template <typename R, typename... Args>
class OnceCallback<R(Args...)> : public internal::CallbackTag {
 public:
  using RunType = R(Args...);

  constexpr OnceCallback() = default;
  constexpr OnceCallback(std::nullptr_t) {}  // NOLINT(runtime/explicit)
  // The constraint excludes every callback type and so this class itself:
  // the copy and move constructors are never hidden.
  template <typename F>
  // NOLINTNEXTLINE(bugprone-forwarding-reference-overload)
  requires internal::OnceCallable<F, R, Args...> OnceCallback(
      F&& functor)  // NOLINT(runtime/explicit)
      : holder_(std::make_shared<
                internal::CallableHolderImpl<std::decay_t<F>, R, Args...>>(
            std::forward<F>(functor))) {}
  OnceCallback(RepeatingCallback<R(Args...)> other)  // NOLINT
      : holder_(std::move(other.holder_)) {}

  OnceCallback(const OnceCallback&) = delete;
  OnceCallback& operator=(const OnceCallback&) = delete;
  OnceCallback(OnceCallback&& other) noexcept = default;
  OnceCallback& operator=(OnceCallback&& other) noexcept = default;
  OnceCallback& operator=(std::nullptr_t) {
    holder_.reset();
    return *this;
  }

  bool is_null() const { return !holder_; }
  explicit operator bool() const { return !!holder_; }
  void Reset() { holder_.reset(); }

  // Runs the callback and leaves it null.
  R Run(Args... args) && {
    CHECK(holder_) << "a null OnceCallback was run";
    // Released first: the call may destroy whatever holds this callback.
    std::shared_ptr<internal::CallableHolder<R, Args...>> holder =
        std::move(holder_);
    if (holder.use_count() == 1)
      return holder->RunOnce(std::forward<Args>(args)...);
    // The state is shared with RepeatingCallback copies: leave it whole.
    return holder->RunRepeating(std::forward<Args>(args)...);
  }
  // A OnceCallback runs as an rvalue only: std::move(callback).Run().
  R Run(Args... args) & = delete;
  R Run(Args... args) const& = delete;

 private:
  // Shared only when it came from a RepeatingCallback; a OnceCallback of
  // its own is its holder's single owner.
  std::shared_ptr<internal::CallableHolder<R, Args...>> holder_;
};

template <typename R, typename... Args>
class RepeatingCallback<R(Args...)> : public internal::CallbackTag {
 public:
  using RunType = R(Args...);

  constexpr RepeatingCallback() = default;
  constexpr RepeatingCallback(std::nullptr_t) {}  // NOLINT(runtime/explicit)
  // The constraint excludes every callback type and so this class itself:
  // the copy and move constructors are never hidden.
  template <typename F>
  // NOLINTNEXTLINE(bugprone-forwarding-reference-overload)
  requires internal::RepeatingCallable<F, R, Args...> RepeatingCallback(
      F&& functor)  // NOLINT(runtime/explicit)
      : holder_(std::make_shared<
                internal::CallableHolderImpl<std::decay_t<F>, R, Args...>>(
            std::forward<F>(functor))) {}

  RepeatingCallback(const RepeatingCallback&) = default;
  RepeatingCallback& operator=(const RepeatingCallback&) = default;
  RepeatingCallback(RepeatingCallback&&) noexcept = default;
  RepeatingCallback& operator=(RepeatingCallback&&) noexcept = default;
  RepeatingCallback& operator=(std::nullptr_t) {
    holder_.reset();
    return *this;
  }

  bool is_null() const { return !holder_; }
  explicit operator bool() const { return !!holder_; }
  void Reset() { holder_.reset(); }

  // Runs the callback; it stays as it is. The state is held for the
  // call, so the callback may reset or destroy its owner while it runs.
  R Run(Args... args) const& {
    CHECK(holder_) << "a null RepeatingCallback was run";
    std::shared_ptr<internal::CallableHolder<R, Args...>> holder = holder_;
    return holder->RunRepeating(std::forward<Args>(args)...);
  }
  // Running an rvalue consumes it, as a OnceCallback.
  R Run(Args... args) && {
    CHECK(holder_) << "a null RepeatingCallback was run";
    std::shared_ptr<internal::CallableHolder<R, Args...>> holder =
        std::move(holder_);
    return holder->RunRepeating(std::forward<Args>(args)...);
  }

  bool operator==(const RepeatingCallback& other) const {
    return holder_ == other.holder_;
  }

 private:
  friend class OnceCallback<R(Args...)>;
  std::shared_ptr<internal::CallableHolder<R, Args...>> holder_;
};

}  // namespace base

#endif  // BASE_CALLBACK_H_

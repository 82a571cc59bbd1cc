#ifndef BASE_CANCELABLE_CALLBACK_H_
#define BASE_CANCELABLE_CALLBACK_H_

#include <utility>

#include "base/callback.h"
#include "base/memory/weak_ptr.h"

namespace base {

// Wraps a callback so that it can be cancelled: callback() gives a
// forwarder that does nothing once Cancel() or Reset() was called, or this
// object is gone. Use on one thread.
template <typename Sig>
class CancelableCallback;

template <typename R, typename... Args>
class CancelableCallback<R(Args...)> {
 public:
  using CallbackType = RepeatingCallback<R(Args...)>;

  CancelableCallback() = default;
  explicit CancelableCallback(CallbackType callback)
      : callback_(std::move(callback)) {
    UpdateForwarder();
  }
  CancelableCallback(const CancelableCallback&) = delete;
  CancelableCallback& operator=(const CancelableCallback&) = delete;
  ~CancelableCallback() = default;

  void Cancel() {
    weak_factory_.InvalidateWeakPtrs();
    forwarder_ = nullptr;
    callback_ = nullptr;
  }
  bool IsCancelled() const { return !callback_; }

  // Cancels the current callback and wraps |callback| instead.
  void Reset(CallbackType callback) {
    Cancel();
    callback_ = std::move(callback);
    UpdateForwarder();
  }

  // The forwarder; null when cancelled.
  const CallbackType& callback() const { return forwarder_; }

 private:
  void UpdateForwarder() {
    if (!callback_)
      return;
    WeakPtr<CancelableCallback> weak = weak_factory_.GetWeakPtr();
    forwarder_ = [weak](Args... args) -> R {
      if (!weak || !weak->callback_)
        return R();
      // Keep a copy: the callback may reset this object.
      CallbackType callback = weak->callback_;
      return callback.Run(std::forward<Args>(args)...);
    };
  }

  CallbackType callback_;
  CallbackType forwarder_;
  WeakPtrFactory<CancelableCallback> weak_factory_{this};
};

using CancelableClosure = CancelableCallback<void()>;
using CancelableOnceClosure = CancelableCallback<void()>;
using CancelableRepeatingClosure = CancelableCallback<void()>;
template <typename Sig>
using CancelableOnceCallback = CancelableCallback<Sig>;
template <typename Sig>
using CancelableRepeatingCallback = CancelableCallback<Sig>;

}  // namespace base

#endif  // BASE_CANCELABLE_CALLBACK_H_

#ifndef BASE_CALLBACK_FORWARD_H_
#define BASE_CALLBACK_FORWARD_H_

#include <functional>

namespace base {

// Callbacks are plain std::function objects. Bound values must therefore be
// copyable; move-only data travels in a std::shared_ptr.
template <typename Sig>
using OnceCallback = std::function<Sig>;
template <typename Sig>
using RepeatingCallback = std::function<Sig>;
template <typename Sig>
using Callback = std::function<Sig>;

using OnceClosure = OnceCallback<void()>;
using RepeatingClosure = RepeatingCallback<void()>;
using Closure = RepeatingClosure;

}  // namespace base

#endif  // BASE_CALLBACK_FORWARD_H_

#ifndef BASE_MEMORY_REF_COUNTED_H_
#define BASE_MEMORY_REF_COUNTED_H_

#include <memory>

namespace base {

// Shared ownership is std::shared_ptr throughout the suite.
template <class T>
using scoped_refptr = std::shared_ptr<T>;

}  // namespace base

#endif  // BASE_MEMORY_REF_COUNTED_H_

#ifndef BASE_STRINGS_STRING16_H_
#define BASE_STRINGS_STRING16_H_

#include <string>

namespace base {

using char16 = char16_t;
using string16 = std::u16string;

}  // namespace base

#endif  // BASE_STRINGS_STRING16_H_

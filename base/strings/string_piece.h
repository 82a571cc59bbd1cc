#ifndef BASE_STRINGS_STRING_PIECE_H_
#define BASE_STRINGS_STRING_PIECE_H_

#include <string_view>

namespace base {

using StringPiece = std::string_view;
using StringPiece16 = std::u16string_view;

}  // namespace base

#endif  // BASE_STRINGS_STRING_PIECE_H_

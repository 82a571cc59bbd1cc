#ifndef INSTALLER_BOOTSTRAP_WIDE_TEXT_H_
#define INSTALLER_BOOTSTRAP_WIDE_TEXT_H_

#include <stddef.h>

#include <string_view>

namespace installer {

// Capacities in UTF-16 units, terminator included.
inline constexpr size_t kMaxPathUnits = 260;
inline constexpr size_t kMaxCommandUnits = 1040;
// A path of kMaxPathUnits units as UTF-8, terminator included.
inline constexpr size_t kMaxNativePath = kMaxPathUnits * 3 + 1;

// A UTF-16 text in a fixed buffer of `N` units, terminator included. A copy
// that does not fit fails and leaves the text empty; an append that does
// not fit fails and leaves the text as it was.
template <size_t N>
class FixedWideText {
 public:
  static constexpr size_t kCapacity = N;

  FixedWideText() { units_[0] = 0; }

  bool Copy(std::u16string_view text) {
    Clear();
    return Append(text);
  }

  bool Append(std::u16string_view text) {
    if (text.size() >= N - length_)
      return false;
    for (char16_t unit : text)
      units_[length_++] = unit;
    units_[length_] = 0;
    return true;
  }

  // Keeps the first `length` units.
  void Truncate(size_t length) {
    if (length < length_) {
      length_ = length;
      units_[length_] = 0;
    }
  }

  void Clear() { Truncate(0); }

  // Overwrites from `position` with `text`; the text must fit.
  bool WriteAt(size_t position, std::u16string_view text) {
    if (position > length_)
      return false;
    length_ = position;
    units_[length_] = 0;
    return Append(text);
  }

  std::u16string_view view() const { return {units_, length_}; }
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char16_t* c_str() const { return units_; }

 private:
  char16_t units_[N];
  size_t length_ = 0;
};

using PathText = FixedWideText<kMaxPathUnits>;
using CommandText = FixedWideText<kMaxCommandUnits>;

// `text` as NUL-terminated UTF-8 in `out` (`capacity` bytes). False for a
// lone surrogate or when it does not fit.
bool WideToNative(std::u16string_view text, char* out, size_t capacity);

// A path as UTF-8 for the system calls.
struct NativePath {
  char bytes[kMaxNativePath];
  bool ok;
};
NativePath ToNativePath(std::u16string_view path);

// Appends the UTF-8 text `text` to `out`; false (and `out` as it was) for
// invalid UTF-8 or when it does not fit.
template <size_t N>
bool AppendNative(FixedWideText<N>* out, std::string_view text);

// The first position of `part` in `text`, or npos; only the ASCII letters
// A to Z fold (base::EqualsCaseInsensitiveASCII).
size_t FindNoCase(std::u16string_view text, std::u16string_view part);

// Decodes UTF-8 into UTF-16 units in `out` (capacity `capacity`); the
// number of units, or -1 for invalid UTF-8 or when it does not fit.
long DecodeUtf8(std::string_view text, char16_t* out, size_t capacity);

template <size_t N>
bool AppendNative(FixedWideText<N>* out, std::string_view text) {
  char16_t units[N];
  long count = DecodeUtf8(text, units, N);
  if (count < 0)
    return false;
  return out->Append(std::u16string_view(units, static_cast<size_t>(count)));
}

}  // namespace installer

#endif  // INSTALLER_BOOTSTRAP_WIDE_TEXT_H_

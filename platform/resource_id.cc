/*
 * Implements ResourceId, which holds either a 16-bit number or a text. Every text constructor
 * funnels into the UTF-16 one, which turns "#N" into a number and keeps any other text as given.
 * Matches then compares numbers by value and texts with only ASCII letters folded.
 */
#include "platform/resource.h"

#include "base/strings/utf_string_conversions.h"

namespace platform {

namespace {

char16_t FoldAscii(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// "#" followed by 1 to 5 decimal digits whose value fits 16 bits.
bool ParseNumberText(std::u16string_view text, uint16_t* number) {
  // Lengths 2 to 6 allow "#" with one to five digits. "#65536" passes this test, is refused by the
  // range check below and stays a text.
  if (text.size() < 2 || text.size() > 6 || text[0] != u'#')
    return false;
  uint32_t value = 0;
  for (char16_t c : text.substr(1)) {
    if (c < u'0' || c > u'9')
      return false;
    value = value * 10 + (c - u'0');
  }
  if (value > 0xFFFF)
    return false;
  *number = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

ResourceId::ResourceId(std::u16string_view text) {
  // number_ is written only on success, so a text keeps the default 0.
  if (ParseNumberText(text, &number_)) {
    is_number_ = true;
    return;
  }
  text_ = std::u16string(text);
}

ResourceId::ResourceId(const char16_t* text)
    : ResourceId(std::u16string_view(text)) {}

ResourceId::ResourceId(std::string_view utf8)
    : ResourceId(std::u16string_view(base::UTF8ToUTF16(utf8))) {}

ResourceId::ResourceId(const char* utf8) : ResourceId(std::string_view(utf8)) {}

ResourceId ResourceId::FromNumber(uint16_t number) {
  ResourceId id;
  id.is_number_ = true;
  id.number_ = number;
  return id;
}

std::string ResourceId::ToString() const {
  // Number 23 prints as "#23", which the text constructors turn back into the number.
  if (is_number_)
    return "#" + std::to_string(number_);
  return base::UTF16ToUTF8(text_);
}

bool ResourceId::Matches(const ResourceId& other) const {
  // A number never matches a text.
  if (is_number_ != other.is_number_)
    return false;
  if (is_number_)
    return number_ == other.number_;
  if (text_.size() != other.text_.size())
    return false;
  for (size_t i = 0; i < text_.size(); ++i) {
    if (FoldAscii(text_[i]) != FoldAscii(other.text_[i]))
      return false;
  }
  return true;
}

}  // namespace platform

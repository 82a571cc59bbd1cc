/*
 * Splits strings either at any of a set of single separator characters or at each occurrence of a
 * delimiter string, returning owned strings or views into the input. Both templates walk the input
 * from left to right. Each piece is trimmed with the character type's white space set if asked,
 * and empty pieces are dropped under SPLIT_WANT_NONEMPTY. SplitStringIntoKeyValuePairs uses
 * SplitStringPiece to cut the input into pairs, then splits each pair at its first key delimiter.
 */
#include "base/strings/string_split.h"

#include "base/strings/string_util.h"

namespace base {

namespace {

template <typename Char>
std::basic_string_view<Char> WhitespaceFor();
template <>
std::basic_string_view<char> WhitespaceFor<char>() {
  // The char16_t form trims with kWhitespaceUTF16, which also holds non-ASCII space characters. So
  // 16-bit pieces can lose more than ASCII white space.
  return kWhitespaceASCII;
}
template <>
std::basic_string_view<char16_t> WhitespaceFor<char16_t>() {
  return kWhitespaceUTF16;
}

template <typename Out, typename Char>
std::vector<Out> SplitStringT(std::basic_string_view<Char> str,
                              std::basic_string_view<Char> delimiters,
                              WhitespaceHandling whitespace,
                              SplitResult result_type) {
  std::vector<Out> result;
  // An empty input yields no pieces even with SPLIT_WANT_ALL. The substring splitter below
  // differs: it yields one empty piece.
  if (str.empty())
    return result;
  using View = std::basic_string_view<Char>;
  size_t start = 0;
  while (start != View::npos) {
    // A separator at the end leaves start just past it, so one more empty piece follows. For
    // example, "a,b," split on "," gives "a", "b" and "" under SPLIT_WANT_ALL.
    size_t end = str.find_first_of(delimiters, start);
    View piece;
    if (end == View::npos) {
      piece = str.substr(start);
      start = View::npos;
    } else {
      piece = str.substr(start, end - start);
      start = end + 1;
    }
    // Trimming happens before the empty test, so a piece made only of white space is dropped under
    // SPLIT_WANT_NONEMPTY.
    if (whitespace == TRIM_WHITESPACE)
      piece = TrimString(piece, WhitespaceFor<Char>(), TRIM_ALL);
    if (result_type == SPLIT_WANT_ALL || !piece.empty())
      result.emplace_back(piece);
  }
  return result;
}

template <typename Out, typename Char>
std::vector<Out> SplitStringUsingSubstrT(std::basic_string_view<Char> input,
                                         std::basic_string_view<Char> delimiter,
                                         WhitespaceHandling whitespace,
                                         SplitResult result_type) {
  using View = std::basic_string_view<Char>;
  std::vector<Out> result;
  // An empty delimiter would match at every position, so the whole input is treated as a single
  // term instead.
  if (delimiter.empty()) {
    View term = input;
    if (whitespace == TRIM_WHITESPACE)
      term = TrimString(term, WhitespaceFor<Char>(), TRIM_ALL);
    if (result_type == SPLIT_WANT_ALL || !term.empty())
      result.emplace_back(term);
    return result;
  }
  // Each step resumes after the full delimiter, so "a::b" split on "::" gives "a" and "b". When
  // find returns npos, the update still adds delimiter.size() to npos, but the loop condition
  // stops before that value is used.
  for (size_t begin_index = 0, end_index = 0; end_index != View::npos;
       begin_index = end_index + delimiter.size()) {
    end_index = input.find(delimiter, begin_index);
    View term = end_index == View::npos
                    ? input.substr(begin_index)
                    : input.substr(begin_index, end_index - begin_index);
    if (whitespace == TRIM_WHITESPACE)
      term = TrimString(term, WhitespaceFor<Char>(), TRIM_ALL);
    if (result_type == SPLIT_WANT_ALL || !term.empty())
      result.emplace_back(term);
  }
  return result;
}

}  // namespace

std::vector<std::string> SplitString(std::string_view input,
                                     std::string_view separators,
                                     WhitespaceHandling whitespace,
                                     SplitResult result_type) {
  return SplitStringT<std::string>(input, separators, whitespace, result_type);
}

std::vector<std::u16string> SplitString(std::u16string_view input,
                                        std::u16string_view separators,
                                        WhitespaceHandling whitespace,
                                        SplitResult result_type) {
  return SplitStringT<std::u16string>(input, separators, whitespace,
                                      result_type);
}

std::vector<std::string_view> SplitStringPiece(std::string_view input,
                                               std::string_view separators,
                                               WhitespaceHandling whitespace,
                                               SplitResult result_type) {
  return SplitStringT<std::string_view>(input, separators, whitespace,
                                        result_type);
}

std::vector<std::u16string_view> SplitStringPiece(
    std::u16string_view input,
    std::u16string_view separators,
    WhitespaceHandling whitespace,
    SplitResult result_type) {
  return SplitStringT<std::u16string_view>(input, separators, whitespace,
                                           result_type);
}

std::vector<std::string> SplitStringUsingSubstr(std::string_view input,
                                                std::string_view delimiter,
                                                WhitespaceHandling whitespace,
                                                SplitResult result_type) {
  return SplitStringUsingSubstrT<std::string>(input, delimiter, whitespace,
                                              result_type);
}

std::vector<std::u16string> SplitStringUsingSubstr(
    std::u16string_view input,
    std::u16string_view delimiter,
    WhitespaceHandling whitespace,
    SplitResult result_type) {
  return SplitStringUsingSubstrT<std::u16string>(input, delimiter, whitespace,
                                                 result_type);
}

std::vector<std::string_view> SplitStringPieceUsingSubstr(
    std::string_view input,
    std::string_view delimiter,
    WhitespaceHandling whitespace,
    SplitResult result_type) {
  return SplitStringUsingSubstrT<std::string_view>(input, delimiter, whitespace,
                                                   result_type);
}

bool SplitStringIntoKeyValuePairs(std::string_view input,
                                  char key_value_delimiter,
                                  char key_value_pair_delimiter,
                                  StringPairs* key_value_pairs) {
  // The vector is cleared first, so the result holds only this input's pairs.
  key_value_pairs->clear();
  std::vector<std::string_view> pairs =
      SplitStringPiece(input, std::string_view(&key_value_pair_delimiter, 1),
                       TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY);
  key_value_pairs->reserve(pairs.size());
  bool success = true;
  for (std::string_view pair : pairs) {
    std::string key;
    std::string value;
    // A pair with no key delimiter is still appended, with an empty key and an empty value, and it
    // makes the call return false.
    size_t end_key = pair.find(key_value_delimiter);
    if (end_key == std::string_view::npos) {
      success = false;
    } else {
      key.assign(pair.substr(0, end_key));
      std::string_view remains = pair.substr(end_key);
      // Skips the whole run of key delimiters, so with ':' the pair "k::v" gives key "k" and value
      // "v". A pair such as "k:" gets an empty value and fails. Only the pair as a whole is
      // trimmed, so "k : v" yields key "k " and value " v".
      size_t begin_value = remains.find_first_not_of(key_value_delimiter);
      if (begin_value == std::string_view::npos)
        success = false;
      else
        value.assign(remains.substr(begin_value));
    }
    key_value_pairs->emplace_back(std::move(key), std::move(value));
  }
  return success;
}

}  // namespace base

/*
 * Reads and writes the pickle format. Writers append each field followed by zero padding up to a
 * multiple of 4, then rewrite the first header word with the new payload size. PickleIterator
 * reads a payload with an index that only moves forward. Every read goes through
 * GetReadPointerAndAdvance, which either returns a pointer to enough bytes or jumps to the end, so
 * one failure makes every later read fail. Length-prefixed reads check the sign and size of the
 * prefix before touching any bytes.
 */
#include "base/pickle.h"

#include <climits>
#include <cstring>
#include <utility>

namespace base {

namespace {

constexpr size_t kAlignment = sizeof(uint32_t);

constexpr size_t AlignUp(size_t size) {
  // Rounds up to a multiple of 4 by adding 3 and clearing the two low bits: 5 gives 8, 8 stays 8,
  // and 0 stays 0.
  return (size + kAlignment - 1) & ~(kAlignment - 1);
}

}  // namespace

// PickleIterator -------------------------------------------------------------

PickleIterator::PickleIterator(const Pickle& pickle)
    : payload_(pickle.payload()),
      read_index_(0),
      end_index_(pickle.valid() ? pickle.payload_size() : 0) {}

void PickleIterator::Advance(size_t size) {
  size_t aligned = AlignUp(size);
  // Comparing against the remaining space means no sum can wrap. When padding would run past the
  // end, as with a received payload whose size is not a multiple of 4, the index stops at the end.
  if (end_index_ - read_index_ < aligned)
    read_index_ = end_index_;
  else
    read_index_ += aligned;
}

const char* PickleIterator::GetReadPointerAndAdvance(size_t num_bytes) {
  // Only the bytes themselves must fit, not their padding: with 5 bytes left, a 5-byte read
  // succeeds even though its padded size is 8.
  if (num_bytes > end_index_ - read_index_) {
    read_index_ = end_index_;
    return nullptr;
  }
  const char* current = payload_ + read_index_;
  Advance(num_bytes);
  return current;
}

bool PickleIterator::ReadBool(bool* result) {
  // Only the first byte counts; the field still takes 4 bytes.
  const char* p = GetReadPointerAndAdvance(1);
  if (!p)
    return false;
  *result = *p != 0;
  return true;
}

bool PickleIterator::ReadInt(int* result) {
  const char* p = GetReadPointerAndAdvance(sizeof(*result));
  if (!p)
    return false;
  memcpy(result, p, sizeof(*result));
  return true;
}

bool PickleIterator::ReadUInt32(uint32_t* result) {
  const char* p = GetReadPointerAndAdvance(sizeof(*result));
  if (!p)
    return false;
  memcpy(result, p, sizeof(*result));
  return true;
}

bool PickleIterator::ReadInt64(int64_t* result) {
  const char* p = GetReadPointerAndAdvance(sizeof(*result));
  if (!p)
    return false;
  memcpy(result, p, sizeof(*result));
  return true;
}

bool PickleIterator::ReadFloat(float* result) {
  const char* p = GetReadPointerAndAdvance(sizeof(*result));
  if (!p)
    return false;
  memcpy(result, p, sizeof(*result));
  return true;
}

bool PickleIterator::ReadString(std::string* result) {
  int length;
  // A negative length would turn into a huge size_t, so it is refused here and the iterator moves
  // to the end, as it does after any failed read.
  if (!ReadInt(&length) || length < 0) {
    read_index_ = end_index_;
    return false;
  }
  const char* p = GetReadPointerAndAdvance(static_cast<size_t>(length));
  if (!p)
    return false;
  result->assign(p, static_cast<size_t>(length));
  return true;
}

bool PickleIterator::ReadString16(std::u16string* result) {
  int length;
  if (!ReadInt(&length) || length < 0) {
    read_index_ = end_index_;
    return false;
  }
  // length is at most INT_MAX, so doubling it in size_t cannot wrap. A count larger than the
  // remaining bytes then fails in GetReadPointerAndAdvance.
  const size_t bytes = static_cast<size_t>(length) * sizeof(char16_t);
  const char* p = GetReadPointerAndAdvance(bytes);
  if (!p)
    return false;
  result->resize(static_cast<size_t>(length));
  if (bytes)
    memcpy(result->data(), p, bytes);
  return true;
}

bool PickleIterator::ReadListCount(int* count, size_t element_size) {
  int n;
  if (!ReadInt(&n))
    return false;
  // n * element_size must stay below INT_MAX. With element_size 24, INT_MAX / 24 is 89478485, so
  // 89478485 is refused and 89478484 is accepted.
  if (n < 0 ||
      static_cast<size_t>(INT_MAX) / element_size <= static_cast<size_t>(n)) {
    read_index_ = end_index_;
    return false;
  }
  *count = n;
  return true;
}

bool PickleIterator::ReadStringList(std::vector<std::string>* result) {
  int count;
  if (!ReadInt(&count))
    return false;
  // This is the same limit WriteStringList enforces, so any list the writer produces can be read
  // back.
  if (count < 0 || count > kMaxStringListCount) {
    read_index_ = end_index_;
    return false;
  }
  std::vector<std::string> values;
  // Every element takes at least 4 bytes: never reserve more than the
  // payload can hold, whatever the count says.
  if (static_cast<size_t>(count) <= RemainingBytes() / kAlignment)
    values.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string value;
    // A short or bad element fails the whole list and leaves *result untouched, because values is
    // moved out only after the last element is read.
    if (!ReadString(&value))
      return false;
    values.push_back(std::move(value));
  }
  *result = std::move(values);
  return true;
}

bool PickleIterator::ReadBytes(const char** data, int length) {
  if (length < 0) {
    read_index_ = end_index_;
    return false;
  }
  const char* p = GetReadPointerAndAdvance(static_cast<size_t>(length));
  if (!p)
    return false;
  *data = p;
  return true;
}

bool PickleIterator::SkipBytes(int num_bytes) {
  const char* unused;
  return ReadBytes(&unused, num_bytes);
}

// Pickle ---------------------------------------------------------------------

Pickle::Pickle() : Pickle(sizeof(uint32_t)) {}

Pickle::Pickle(size_t header_size)
    : header_size_(AlignUp(header_size < sizeof(uint32_t) ? sizeof(uint32_t)
                                                          : header_size)),
      buffer_(header_size_, '\0') {}

Pickle::Pickle(const char* data, size_t data_len, size_t header_size)
    : header_size_(AlignUp(header_size < sizeof(uint32_t) ? sizeof(uint32_t)
                                                          : header_size)) {
  // When the bytes are shorter than the header, they are copied over a zeroed header and the size
  // word is then forced to 0. payload_size and iterators therefore see an empty payload.
  if (data_len < header_size_) {
    // Keep a zeroed header so the accessors stay safe.
    buffer_.assign(header_size_, '\0');
    if (data_len)
      buffer_.replace(0, data_len, data, data_len);
    set_header_word(0, 0);
    valid_ = false;
    return;
  }
  buffer_.assign(data, data_len);
  // The subtraction cannot wrap because data_len >= header_size_ here. Bytes beyond the announced
  // size are kept but are not payload.
  if (header_word(0) > data_len - header_size_)
    valid_ = false;
}

Pickle::Pickle(const Pickle& other) = default;
Pickle& Pickle::operator=(const Pickle& other) = default;
Pickle::~Pickle() = default;

size_t Pickle::payload_size() const {
  return valid_ ? header_word(0) : 0;
}

uint32_t Pickle::header_word(size_t offset) const {
  uint32_t value;
  memcpy(&value, buffer_.data() + offset, sizeof(value));
  return value;
}

void Pickle::set_header_word(size_t offset, uint32_t value) {
  memcpy(buffer_.data() + offset, &value, sizeof(value));
}

bool Pickle::WriteBytes(const void* data, size_t length) {
  const size_t padded = AlignUp(length);
  // The payload size including padding must fit the uint32 header word; nothing is appended when
  // it would not.
  const size_t new_payload = buffer_.size() - header_size_ + padded;
  if (new_payload > UINT32_MAX)
    return false;
  buffer_.append(static_cast<const char*>(data), length);
  buffer_.append(padded - length, '\0');
  set_header_word(0, static_cast<uint32_t>(new_payload));
  return true;
}

bool Pickle::WriteString(std::string_view value) {
  if (value.size() > static_cast<size_t>(INT_MAX))
    return false;
  return WriteInt(static_cast<int>(value.size())) &&
         WriteBytes(value.data(), value.size());
}

bool Pickle::WriteString16(std::u16string_view value) {
  if (value.size() > static_cast<size_t>(INT_MAX) / sizeof(char16_t))
    return false;
  return WriteInt(static_cast<int>(value.size())) &&
         WriteBytes(value.data(), value.size() * sizeof(char16_t));
}

bool Pickle::WriteStringList(const std::vector<std::string>& values) {
  if (values.size() > static_cast<size_t>(PickleIterator::kMaxStringListCount))
    return false;
  if (!WriteInt(static_cast<int>(values.size())))
    return false;
  for (const std::string& value : values) {
    if (!WriteString(value))
      return false;
  }
  return true;
}

}  // namespace base

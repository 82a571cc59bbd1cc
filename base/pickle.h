// base::Pickle: a flat byte buffer of 4-byte-aligned fields behind a header
// whose first uint32 is the payload size, and base::PickleIterator, its
// reader. This is the payload encoding of the worker channel.
//
// Writing:
//   base::Pickle p;                      // or a subclass (IPC::Message)
//   p.WriteInt(42);
//   p.WriteString("root");              // int32 count + bytes + zero padding
//   p.WriteString16(u"dir");            // int32 units + UTF-16LE + padding
// Reading (fields in the order they were written):
//   base::PickleIterator it(p);
//   int v; std::string s;
//   if (!it.ReadInt(&v) || !it.ReadString(&s)) { /* bad payload */ }
//
// Encodings (little-endian, every field starts at a multiple of 4 from the
// start of the payload, the payload size is always a multiple of 4):
//   int32/uint32  4 bytes
//   bool          an int32 1 or 0; a reader takes the first byte, non-zero
//                 meaning true
//   float         4 bytes IEEE-754
//   int64         8 bytes at the next multiple of 4 (not 8)
//   narrow text   int32 n >= 0, n bytes, zero bytes up to a multiple of 4
//   wide text     int32 n >= 0 UTF-16 units, 2n bytes, zero padding
//   list          int32 count, then the elements; negative counts are
//                 refused, and text lists above kMaxStringListCount
// A read that would run past the payload fails and leaves the iterator at
// the end, so every later read fails too. Bytes after the last field are
// ignored.

#ifndef BASE_PICKLE_H_
#define BASE_PICKLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class Pickle;

class PickleIterator {
 public:
  // A reader refuses a list of narrow texts with more elements than this
  // (the count whose elements would overflow a 2 GiB int in memory).
  static constexpr int kMaxStringListCount = 89478484;

  PickleIterator() = default;
  explicit PickleIterator(const Pickle& pickle);

  bool ReadBool(bool* result);
  bool ReadInt(int* result);
  bool ReadUInt32(uint32_t* result);
  bool ReadInt64(int64_t* result);
  bool ReadFloat(float* result);
  bool ReadString(std::string* result);
  bool ReadString16(std::u16string* result);
  // A list of narrow texts: int32 count, then the texts.
  bool ReadStringList(std::vector<std::string>* result);
  // A list count (int32) for lists of elements of |element_size| bytes in
  // memory: refuses a negative count and one with more than
  // INT_MAX / element_size - 1 elements.
  bool ReadListCount(int* count, size_t element_size);
  // Points |data| at |length| raw bytes in the pickle (padding skipped).
  bool ReadBytes(const char** data, int length);
  bool SkipBytes(int num_bytes);

  bool ReachedEnd() const { return read_index_ == end_index_; }
  size_t RemainingBytes() const { return end_index_ - read_index_; }

 private:
  // Returns a pointer to |num_bytes| bytes and moves past them plus their
  // padding, or returns nullptr and moves to the end.
  const char* GetReadPointerAndAdvance(size_t num_bytes);
  void Advance(size_t size);

  const char* payload_ = nullptr;
  size_t read_index_ = 0;
  size_t end_index_ = 0;
};

class Pickle {
 public:
  // An empty pickle with a 4-byte header (the payload size).
  Pickle();
  // An empty pickle with a header of |header_size| bytes (a multiple of 4,
  // at least 4); the first 4 bytes are the payload size.
  explicit Pickle(size_t header_size);
  // A pickle over a copy of received bytes: the header of |header_size|
  // bytes followed by the payload. Invalid when the bytes are shorter than
  // the header or the header announces more payload than there is; an
  // invalid pickle has an empty payload, so every read fails.
  Pickle(const char* data, size_t data_len, size_t header_size);
  Pickle(const Pickle& other);
  Pickle& operator=(const Pickle& other);
  virtual ~Pickle();

  // The whole pickle: header and payload.
  const void* data() const { return buffer_.data(); }
  size_t size() const { return buffer_.size(); }

  size_t header_size() const { return header_size_; }
  const char* payload() const { return buffer_.data() + header_size_; }
  // The payload size as stored in the header (received pickles may carry
  // bytes after it, such as attachment ids; they are not payload).
  size_t payload_size() const;
  bool valid() const { return valid_; }

  bool WriteBool(bool value) { return WriteInt(value ? 1 : 0); }
  bool WriteInt(int value) { return WriteBytes(&value, sizeof(value)); }
  bool WriteUInt32(uint32_t value) { return WriteBytes(&value, sizeof(value)); }
  bool WriteInt64(int64_t value) { return WriteBytes(&value, sizeof(value)); }
  bool WriteFloat(float value) { return WriteBytes(&value, sizeof(value)); }
  bool WriteString(std::string_view value);
  bool WriteString16(std::u16string_view value);
  bool WriteStringList(const std::vector<std::string>& values);
  // Appends |length| bytes and zero bytes up to the next multiple of 4.
  bool WriteBytes(const void* data, size_t length);

 protected:
  // Header words, by byte offset into the header (little-endian).
  uint32_t header_word(size_t offset) const;
  void set_header_word(size_t offset, uint32_t value);

 private:
  size_t header_size_;
  bool valid_ = true;
  std::string buffer_;  // header followed by payload
};

}  // namespace base

#endif  // BASE_PICKLE_H_

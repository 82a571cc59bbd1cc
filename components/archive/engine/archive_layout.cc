#include "components/archive/engine/archive_layout.h"

#include <lzma.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

#include "components/archive/engine/chain_decoder.h"
#include "components/archive/engine/output_tree.h"
#include "components/archive/engine/volume_stream.h"

namespace sevenzip {

namespace {

// Property ids of the 7z header.
enum PropertyId : uint64_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kAnti = 0x10,
  kName = 0x11,
  kMTime = 0x14,
  kWinAttributes = 0x15,
  kEncodedHeader = 0x17,
  kStartPos = 0x18,
};

constexpr uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr int64_t kSignatureHeaderSize = 32;
// Larger headers are left to the general reader.
constexpr uint64_t kMaxHeaderSize = 256u << 20;
// A packed header unpacks to at most this many times its packed size (plus
// a little): real item lists, with their names, times and CRCs, stay far
// below it, while a few KiB that claim millions of items do not.
constexpr uint64_t kMaxHeaderExpansion = 1024;
constexpr uint64_t kHeaderExpansionSlack = 64 << 10;
// No count of the headers (items, folders, packed streams, files of a
// folder) is larger than this: a game package of a million files is far
// beyond any real one, and what the readers hold per item stays bounded
// with it.
constexpr uint64_t kMaxCount = 1u << 20;
// The fewest header bytes an item takes: its name of one UTF-16 unit and the
// terminating zero (an item without a name is refused).
constexpr uint64_t kMinItemRecord = 4;
// The fewest header bytes of a folder (its coder count and one coder) and of
// a coder (its flags and a method id of one byte).
constexpr uint64_t kMinFolderRecord = 3;
constexpr uint64_t kMinCoderRecord = 2;
// The parsed headers may take this many bytes of memory per byte the
// headers take in the archive (packed or not), plus the slack: a real item
// list, whose CRCs, sizes and times do not pack away, stays far below it,
// while a few KiB that unpack to millions of folders or items do not.
constexpr uint64_t kBudgetPerStoredByte = 128;
constexpr uint64_t kBudgetSlack = 16 << 20;
// What a record of the headers costs in memory, counted before it is
// allocated: in this reader and in the general reader, which reads the same
// headers again (libarchive's records are of about the same size).
constexpr uint64_t kFolderCost = 256;
constexpr uint64_t kCoderCost = 96;
constexpr uint64_t kCoderStreamCost = 16;  // an unpack size, a bind pair
constexpr uint64_t kPackStreamCost = 24;
constexpr uint64_t kStreamCost = 64;  // a file's data stream in a folder
constexpr uint64_t kItemCost = 192;
// The unpacked header and its names are held by both readers.
constexpr uint64_t kHeaderByteCost = 2;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeUnixExtension = 0x8000;
// Seconds from 1601-01-01 (the archive's epoch) to 1970-01-01.
constexpr int64_t kEpochShift = 11644473600;

// The memory the parsed headers may take, given by the bytes the headers
// take in the archive.
class HeaderBudget {
 public:
  explicit HeaderBudget(uint64_t stored_bytes) { AddStored(stored_bytes); }

  void AddStored(uint64_t stored_bytes) {
    left_ +=
        std::min<uint64_t>(stored_bytes, kMaxHeaderSize) * kBudgetPerStoredByte;
  }

  // Takes `count` records of `each` bytes; false when they do not fit.
  bool Take(uint64_t count, uint64_t each) {
    if (each != 0 && count > left_ / each) {
      exceeded_ = true;
      return false;
    }
    left_ -= count * each;
    return true;
  }

  bool exceeded() const { return exceeded_; }

 private:
  uint64_t left_ = kBudgetSlack;
  bool exceeded_ = false;
};

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size, HeaderBudget* budget)
      : data_(data), size_(size), budget_(budget) {}

  bool Byte(uint8_t* value) {
    if (pos_ >= size_)
      return false;
    *value = data_[pos_++];
    return true;
  }

  // The header's variable-length number: the leading one bits of the first
  // byte count the bytes that follow, low bytes first.
  bool Number(uint64_t* value) {
    uint8_t first;
    if (!Byte(&first))
      return false;
    uint8_t mask = 0x80;
    *value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        *value |= static_cast<uint64_t>(first & (mask - 1)) << (8 * i);
        return true;
      }
      uint8_t next;
      if (!Byte(&next))
        return false;
      *value |= static_cast<uint64_t>(next) << (8 * i);
      mask >>= 1;
    }
    return true;
  }

  // A count of things the header goes on to describe: each takes at least
  // `record` of the bytes left, so a larger count is damage, and each costs
  // `cost` bytes of the budget; both are found before anything is allocated
  // for them.
  bool Count(uint64_t* value, uint64_t record, uint64_t cost) {
    return Number(value) && *value <= kMaxCount && *value <= left() / record &&
           budget_->Take(*value, cost);
  }

  // Takes `count` records of `each` bytes from the budget.
  bool Take(uint64_t count, uint64_t each) {
    return budget_->Take(count, each);
  }

  // A reader of the next `size` bytes, which it skips; false when fewer are
  // left.
  bool Sub(uint64_t size, ByteReader* sub) {
    if (size > left())
      return false;
    *sub = ByteReader(current(), size, budget_);
    pos_ += size;
    return true;
  }

  bool Fixed(int bytes, uint64_t* value) {
    if (size_ - pos_ < static_cast<size_t>(bytes))
      return false;
    *value = 0;
    for (int i = 0; i < bytes; ++i)
      *value |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += bytes;
    return true;
  }

  bool Uint32(uint32_t* value) {
    uint64_t v;
    if (!Fixed(4, &v))
      return false;
    *value = static_cast<uint32_t>(v);
    return true;
  }

  bool Skip(uint64_t count) {
    if (count > size_ - pos_)
      return false;
    pos_ += count;
    return true;
  }

  bool Bits(size_t count, std::vector<bool>* bits) {
    bits->assign(count, false);
    uint8_t byte = 0;
    for (size_t i = 0; i < count; ++i) {
      if (i % 8 == 0 && !Byte(&byte))
        return false;
      (*bits)[i] = (byte & (0x80 >> (i % 8))) != 0;
    }
    return true;
  }

  // An "all defined" byte, then the bit vector when it is 0.
  bool Defined(size_t count, std::vector<bool>* bits) {
    uint8_t all;
    if (!Byte(&all))
      return false;
    if (all) {
      bits->assign(count, true);
      return true;
    }
    return Bits(count, bits);
  }

  bool Crcs(size_t count,
            std::vector<bool>* defined,
            std::vector<uint32_t>* crcs) {
    if (!Defined(count, defined))
      return false;
    crcs->assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
      if ((*defined)[i] && !Uint32(&(*crcs)[i]))
        return false;
    }
    return true;
  }

  const uint8_t* current() const { return data_ + pos_; }
  size_t left() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  HeaderBudget* budget_;  // Not owned; shared by the sub-readers.
};

struct RawCoder {
  std::vector<uint8_t> id;
  uint64_t in_count = 1;
  uint64_t out_count = 1;
  std::vector<uint8_t> props;
};

struct RawFolder {
  std::vector<RawCoder> coders;
  std::vector<std::pair<uint64_t, uint64_t>> binds;  // in index, out index
  std::vector<uint64_t> packed;                      // in indices
  std::vector<uint64_t> unpack_sizes;                // per out stream
  bool has_crc = false;
  uint32_t crc = 0;
  uint64_t substreams = 1;
  size_t first_pack = 0;

  uint64_t UnpackSize() const {
    for (size_t out = 0; out < unpack_sizes.size(); ++out) {
      bool bound = false;
      for (const auto& bind : binds)
        bound |= bind.second == out;
      if (!bound)
        return unpack_sizes[out];
    }
    return 0;
  }
};

struct RawStreams {
  uint64_t pack_pos = 0;
  std::vector<uint64_t> pack_sizes;
  std::vector<RawFolder> folders;
  std::vector<uint64_t> sizes;
  std::vector<bool> has_crc;
  std::vector<uint32_t> crcs;
};

bool ReadPackInfo(ByteReader* r, RawStreams* s) {
  uint64_t count;
  if (!r->Number(&s->pack_pos) || !r->Count(&count, 1, kPackStreamCost))
    return false;
  s->pack_sizes.assign(count, 0);
  for (;;) {
    uint64_t id;
    if (!r->Number(&id))
      return false;
    if (id == kEnd)
      return true;
    if (id == kSize) {
      for (uint64_t& size : s->pack_sizes) {
        if (!r->Number(&size))
          return false;
      }
    } else if (id == kCrc) {
      std::vector<bool> defined;
      std::vector<uint32_t> crcs;
      if (!r->Crcs(count, &defined, &crcs))
        return false;
    } else {
      return false;
    }
  }
}

bool ReadFolder(ByteReader* r, RawFolder* folder) {
  uint64_t coders;
  if (!r->Count(&coders, kMinCoderRecord, kCoderCost) || coders == 0 ||
      coders > 64) {
    return false;
  }
  uint64_t total_in = 0, total_out = 0;
  for (uint64_t i = 0; i < coders; ++i) {
    RawCoder coder;
    uint8_t flags;
    if (!r->Byte(&flags) || (flags & 0xC0))
      return false;
    coder.id.resize(flags & 0x0F);
    for (uint8_t& byte : coder.id) {
      if (!r->Byte(&byte))
        return false;
    }
    if (flags & 0x10) {
      if (!r->Number(&coder.in_count) || !r->Number(&coder.out_count) ||
          coder.in_count > 64 || coder.out_count > 64) {
        return false;
      }
    }
    if (flags & 0x20) {
      uint64_t size;
      if (!r->Number(&size) || size > 1024)
        return false;
      coder.props.resize(size);
      for (uint8_t& byte : coder.props) {
        if (!r->Byte(&byte))
          return false;
      }
    }
    total_in += coder.in_count;
    total_out += coder.out_count;
    folder->coders.push_back(std::move(coder));
  }
  if (total_out == 0 || total_in < total_out - 1 ||
      !r->Take(total_in + total_out, kCoderStreamCost)) {
    return false;
  }
  for (uint64_t i = 0; i + 1 < total_out; ++i) {
    uint64_t in, out;
    if (!r->Number(&in) || !r->Number(&out))
      return false;
    folder->binds.emplace_back(in, out);
  }
  const uint64_t packed = total_in - folder->binds.size();
  if (packed == 1) {
    for (uint64_t in = 0; in < total_in; ++in) {
      bool bound = false;
      for (const auto& bind : folder->binds)
        bound |= bind.first == in;
      if (!bound) {
        folder->packed.push_back(in);
        break;
      }
    }
  } else {
    for (uint64_t i = 0; i < packed; ++i) {
      uint64_t in;
      if (!r->Number(&in))
        return false;
      folder->packed.push_back(in);
    }
  }
  folder->unpack_sizes.assign(total_out, 0);
  return folder->packed.size() == packed;
}

bool ReadUnpackInfo(ByteReader* r, RawStreams* s) {
  uint64_t id, count;
  uint8_t external;
  if (!r->Number(&id) || id != kFolder ||
      !r->Count(&count, kMinFolderRecord, kFolderCost) || !r->Byte(&external) ||
      external != 0) {
    return false;
  }
  s->folders.resize(count);
  for (RawFolder& folder : s->folders) {
    if (!ReadFolder(r, &folder))
      return false;
  }
  if (!r->Number(&id) || id != kCodersUnpackSize)
    return false;
  for (RawFolder& folder : s->folders) {
    for (uint64_t& size : folder.unpack_sizes) {
      if (!r->Number(&size))
        return false;
    }
  }
  for (;;) {
    if (!r->Number(&id))
      return false;
    if (id == kEnd)
      return true;
    if (id != kCrc)
      return false;
    std::vector<bool> defined;
    std::vector<uint32_t> crcs;
    if (!r->Crcs(count, &defined, &crcs))
      return false;
    for (size_t i = 0; i < count; ++i) {
      s->folders[i].has_crc = defined[i];
      s->folders[i].crc = crcs[i];
    }
  }
}

bool ReadSubStreamsInfo(ByteReader* r, RawStreams* s) {
  uint64_t id;
  if (!r->Number(&id))
    return false;
  if (id == kNumUnpackStream) {
    for (RawFolder& folder : s->folders) {
      if (!r->Count(&folder.substreams, 1, kStreamCost))
        return false;
    }
    if (!r->Number(&id))
      return false;
  }
  const bool has_sizes = id == kSize;
  for (const RawFolder& folder : s->folders) {
    if (folder.substreams == 0)
      continue;
    uint64_t sum = 0;
    for (uint64_t i = 0; i + 1 < folder.substreams; ++i) {
      uint64_t size;
      if (!has_sizes || !r->Number(&size))
        return false;
      sum += size;
      s->sizes.push_back(size);
    }
    if (sum > folder.UnpackSize())
      return false;
    s->sizes.push_back(folder.UnpackSize() - sum);
  }
  if (has_sizes && !r->Number(&id))
    return false;
  s->has_crc.assign(s->sizes.size(), false);
  s->crcs.assign(s->sizes.size(), 0);
  for (;;) {
    if (id == kEnd)
      return true;
    if (id != kCrc)
      return false;
    size_t unknown = 0;
    for (const RawFolder& folder : s->folders) {
      if (!(folder.substreams == 1 && folder.has_crc))
        unknown += folder.substreams;
    }
    std::vector<bool> defined;
    std::vector<uint32_t> crcs;
    if (!r->Crcs(unknown, &defined, &crcs))
      return false;
    size_t stream = 0, next = 0;
    for (const RawFolder& folder : s->folders) {
      if (folder.substreams == 1 && folder.has_crc) {
        s->has_crc[stream] = true;
        s->crcs[stream++] = folder.crc;
        continue;
      }
      for (uint64_t i = 0; i < folder.substreams; ++i, ++next) {
        s->has_crc[stream] = defined[next];
        s->crcs[stream++] = crcs[next];
      }
    }
    if (!r->Number(&id))
      return false;
  }
}

bool ReadStreamsInfo(ByteReader* r, RawStreams* s) {
  uint64_t id;
  if (!r->Number(&id))
    return false;
  if (id == kPackInfo) {
    if (!ReadPackInfo(r, s) || !r->Number(&id))
      return false;
  }
  if (id == kUnpackInfo) {
    if (!ReadUnpackInfo(r, s) || !r->Number(&id))
      return false;
  }
  bool has_substreams = false;
  if (id == kSubStreamsInfo) {
    if (!ReadSubStreamsInfo(r, s) || !r->Number(&id))
      return false;
    has_substreams = true;
  }
  if (id != kEnd)
    return false;
  if (!has_substreams) {
    for (const RawFolder& folder : s->folders) {
      s->sizes.push_back(folder.UnpackSize());
      s->has_crc.push_back(folder.has_crc);
      s->crcs.push_back(folder.crc);
    }
  }
  // Each folder reads its packed streams in order from the pack position.
  size_t next_pack = 0;
  for (RawFolder& folder : s->folders) {
    folder.first_pack = next_pack;
    next_pack += folder.packed.size();
  }
  return next_pack <= s->pack_sizes.size();
}

bool MethodOf(const RawCoder& coder, Method* method) {
  struct Known {
    std::vector<uint8_t> id;
    Method::Kind kind;
  };
  static const Known* const kKnown = new Known[]{
      {{0x00}, Method::kCopy},
      {{0x03, 0x01, 0x01}, Method::kLzma},
      {{0x21}, Method::kLzma2},
      {{0x03, 0x04, 0x01}, Method::kPpmd},
      {{0x03}, Method::kDelta},
      {{0x03, 0x03, 0x01, 0x03}, Method::kBcjX86},
      {{0x03, 0x03, 0x02, 0x05}, Method::kBcjPpc},
      {{0x03, 0x03, 0x04, 0x01}, Method::kBcjIa64},
      {{0x03, 0x03, 0x05, 0x01}, Method::kBcjArm},
      {{0x03, 0x03, 0x07, 0x01}, Method::kBcjArmThumb},
      {{0x03, 0x03, 0x08, 0x05}, Method::kBcjSparc},
      {{0x0A}, Method::kBcjArm64},
  };
  for (size_t i = 0; i < 12; ++i) {
    if (kKnown[i].id == coder.id) {
      method->kind = kKnown[i].kind;
      method->props = coder.props;
      return true;
    }
  }
  return false;
}

// Methods by id: whether a reader here (liblzma's chain or libarchive's
// 7z reader) decodes them, and the name they are logged under.
struct MethodName {
  std::vector<uint8_t> id;
  const char* name;
  bool decoded;
};

const std::vector<MethodName>& MethodNames() {
  static const std::vector<MethodName>* const kNames =
      new std::vector<MethodName>{
          {{0x00}, "Copy", true},
          {{0x03, 0x01, 0x01}, "LZMA", true},
          {{0x21}, "LZMA2", true},
          {{0x03}, "Delta", true},
          {{0x03, 0x03, 0x01, 0x03}, "BCJ", true},
          {{0x03, 0x03, 0x01, 0x1B}, "BCJ2", true},
          {{0x03, 0x03, 0x02, 0x05}, "PPC filter", true},
          {{0x03, 0x03, 0x04, 0x01}, "IA64 filter", true},
          {{0x03, 0x03, 0x05, 0x01}, "ARM filter", true},
          {{0x03, 0x03, 0x07, 0x01}, "ARMT filter", true},
          {{0x03, 0x03, 0x08, 0x05}, "SPARC filter", true},
          {{0x0A}, "ARM64 filter", true},
          {{0x03, 0x04, 0x01}, "PPMd", true},
          {{0x04, 0x01, 0x08}, "Deflate", true},
          {{0x04, 0x02, 0x02}, "BZip2", true},
          {{0x0B}, "RISC-V filter", false},
          {{0x04, 0x01, 0x09}, "Deflate64", false},
          {{0x06, 0xF1, 0x07, 0x01}, "AES-256 encryption", false},
          {{0x04, 0xF7, 0x11, 0x01}, "Zstandard", false},
          {{0x0C}, "Swap2", false},
      };
  return *kNames;
}

// The name of the first coder of `folder` that no reader here decodes, or
// "" when there is none.
std::string UnsupportedMethodOf(const RawFolder& folder) {
  for (const RawCoder& coder : folder.coders) {
    const MethodName* known = nullptr;
    for (const MethodName& method : MethodNames()) {
      if (method.id == coder.id)
        known = &method;
    }
    if (!known) {
      std::string hex;
      for (uint8_t byte : coder.id) {
        static const char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
      }
      return "method id " + hex;
    }
    if (!known->decoded)
      return known->name;
    // liblzma, which both readers use for LZMA, takes lc + lp up to 4.
    if (coder.id == std::vector<uint8_t>{0x03, 0x01, 0x01} &&
        !coder.props.empty()) {
      const unsigned lc = coder.props[0] % 9;
      const unsigned lp = coder.props[0] / 9 % 5;
      if (lc + lp > 4) {
        return "LZMA with lc+lp above 4 (lc" + std::to_string(lc) + ", lp" +
               std::to_string(lp) + ")";
      }
    }
  }
  return std::string();
}

// The folder's coders as one chain, outermost first.
bool ChainOf(const RawFolder& folder, std::vector<Method>* chain) {
  if (folder.packed.size() != 1)
    return false;
  for (const RawCoder& coder : folder.coders) {
    if (coder.in_count != 1 || coder.out_count != 1)
      return false;
  }
  // With one stream in and out per coder, coder i owns in and out index i.
  uint64_t current = folder.coders.size();
  for (uint64_t out = 0; out < folder.coders.size(); ++out) {
    bool bound = false;
    for (const auto& bind : folder.binds)
      bound |= bind.second == out;
    if (!bound)
      current = out;
  }
  while (current < folder.coders.size() &&
         chain->size() < folder.coders.size()) {
    Method method;
    if (!MethodOf(folder.coders[current], &method))
      return false;
    method.unpack_size = folder.unpack_sizes[current];
    chain->push_back(std::move(method));
    if (current == folder.packed[0])
      break;
    uint64_t next = folder.coders.size();
    for (const auto& bind : folder.binds) {
      if (bind.first == current)
        next = bind.second;
    }
    current = next;
  }
  if (chain->size() != folder.coders.size() || current != folder.packed[0]) {
    return false;
  }
  // A copy step only stands alone; filters need a compressor below them.
  for (size_t i = 0; i < chain->size(); ++i) {
    const Method::Kind kind = (*chain)[i].kind;
    const bool last = i + 1 == chain->size();
    if (kind == Method::kCopy && chain->size() != 1)
      return false;
    const bool compressor = kind == Method::kLzma || kind == Method::kLzma2 ||
                            kind == Method::kPpmd;
    if (compressor != last && kind != Method::kCopy) {
      return false;
    }
    if (kind >= Method::kBcjX86 && !(*chain)[i].props.empty())
      return false;  // a start offset: not made by any current packer
  }
  return true;
}

// Decodes the whole of `folder` of `streams` into `*out`, a packed header
// whose packed bytes add to `budget`, and its unpacked bytes take from it.
bool DecodeWhole(VolumeStream* stream,
                 const RawStreams& streams,
                 const RawFolder& folder,
                 HeaderBudget* budget,
                 std::vector<uint8_t>* out) {
  std::vector<Method> chain;
  if (!ChainOf(folder, &chain))
    return false;
  const uint64_t size = folder.UnpackSize();
  if (size > kMaxHeaderSize || folder.first_pack >= streams.pack_sizes.size())
    return false;
  int64_t offset =
      kSignatureHeaderSize + static_cast<int64_t>(streams.pack_pos);
  for (size_t i = 0; i < folder.first_pack; ++i)
    offset += static_cast<int64_t>(streams.pack_sizes[i]);
  const uint64_t pack_size = streams.pack_sizes[folder.first_pack];
  if (pack_size > kMaxHeaderSize ||
      size > pack_size * kMaxHeaderExpansion + kHeaderExpansionSlack) {
    return false;
  }
  budget->AddStored(pack_size);
  if (!budget->Take(size, kHeaderByteCost))
    return false;
  std::vector<uint8_t> packed(pack_size);
  if (!stream->ReadAt(offset, packed.data(), packed.size()))
    return false;
  ChainDecoder decoder;
  if (!decoder.Init(chain))
    return false;
  // The buffer grows with what is really decoded, not with the size the
  // header claims.
  out->clear();
  const uint8_t* in = packed.data();
  size_t in_left = packed.size();
  bool end = false;
  while (out->size() < size && !end) {
    const size_t done = out->size();
    const size_t step = static_cast<size_t>(
        std::min<uint64_t>(size - done, std::max<size_t>(done, 1 << 16)));
    out->resize(done + step);
    uint8_t* next = out->data() + done;
    size_t out_left = step;
    const size_t before = in_left + out_left;
    if (!decoder.Decode(&in, &in_left, &next, &out_left, true, &end))
      return false;
    out->resize(done + step - out_left);
    if (in_left + out_left == before)
      return false;
  }
  if (out->size() != size)
    return false;
  // The stream must end exactly where its packed size says: bytes after
  // its end would let any header pass the expansion bound above.
  if (!end) {
    uint8_t none = 0;
    uint8_t* next = &none;
    size_t out_left = 0;
    if (!decoder.Decode(&in, &in_left, &next, &out_left, true, &end))
      return false;
  }
  if (!end || in_left != 0)
    return false;
  return !folder.has_crc ||
         lzma_crc32(out->data(), out->size(), 0) == folder.crc;
}

// UTF-16LE to UTF-8; false for unpaired surrogates.
bool AppendUtf8(const std::vector<uint16_t>& units, std::string* out) {
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 ||
          units[i + 1] > 0xDFFF) {
        return false;
      }
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

bool ReadNames(ByteReader r, size_t count, std::vector<std::string>* names) {
  uint8_t external;
  if (!r.Byte(&external) || external != 0)
    return false;
  names->assign(count, std::string());
  for (std::string& name : *names) {
    std::vector<uint16_t> units;
    for (;;) {
      uint64_t unit;
      if (!r.Fixed(2, &unit))
        return false;
      if (unit == 0)
        break;
      units.push_back(static_cast<uint16_t>(unit));
    }
    if (!AppendUtf8(units, &name))
      return false;
  }
  return true;
}

struct RawFiles {
  size_t count = 0;
  std::vector<bool> empty_stream, empty_file, anti;
  std::vector<std::string> names;
  std::vector<bool> has_mtime, has_attrib;
  std::vector<uint64_t> mtimes;
  std::vector<uint32_t> attribs;
};

bool ReadFilesInfo(ByteReader* r, RawFiles* f) {
  uint64_t count;
  if (!r->Count(&count, kMinItemRecord, kItemCost))
    return false;
  f->count = count;
  f->empty_stream.assign(count, false);
  f->has_mtime.assign(count, false);
  f->has_attrib.assign(count, false);
  f->mtimes.assign(count, 0);
  f->attribs.assign(count, 0);
  size_t empty_streams = 0;
  // Without stored names every item is nameless (and the archive refused).
  f->names.assign(count, std::string());
  for (;;) {
    uint64_t id, size;
    if (!r->Number(&id))
      return false;
    if (id == kEnd)
      break;
    ByteReader property(nullptr, 0, nullptr);
    if (!r->Number(&size) || !r->Sub(size, &property))
      return false;
    switch (id) {
      case kEmptyStream:
        if (!property.Bits(count, &f->empty_stream))
          return false;
        empty_streams =
            std::count(f->empty_stream.begin(), f->empty_stream.end(), true);
        f->empty_file.assign(empty_streams, false);
        f->anti.assign(empty_streams, false);
        break;
      case kEmptyFile:
        if (!property.Bits(empty_streams, &f->empty_file))
          return false;
        break;
      case kAnti:
        if (!property.Bits(empty_streams, &f->anti))
          return false;
        break;
      case kName:
        // Each reader holds a copy of the names besides the header's bytes.
        if (!r->Take(size, 1) || !ReadNames(property, count, &f->names))
          return false;
        break;
      case kMTime: {
        uint8_t external;
        if (!property.Defined(count, &f->has_mtime) ||
            !property.Byte(&external) || external != 0) {
          return false;
        }
        for (size_t i = 0; i < count; ++i) {
          if (f->has_mtime[i] && !property.Fixed(8, &f->mtimes[i]))
            return false;
        }
        break;
      }
      case kWinAttributes: {
        uint8_t external;
        if (!property.Defined(count, &f->has_attrib) ||
            !property.Byte(&external) || external != 0) {
          return false;
        }
        for (size_t i = 0; i < count; ++i) {
          if (f->has_attrib[i] && !property.Uint32(&f->attribs[i]))
            return false;
        }
        break;
      }
      default:
        break;  // times we do not set, comments, padding, start positions
    }
  }
  return true;
}

// Reads a plain header (after its kHeader id) into `*streams` and `*files`.
bool ReadHeader(ByteReader* r, RawStreams* streams, RawFiles* files) {
  uint64_t id;
  if (!r->Number(&id))
    return false;
  if (id == kArchiveProperties) {
    for (;;) {
      uint64_t type, size;
      if (!r->Number(&type))
        return false;
      if (type == kEnd)
        break;
      if (!r->Number(&size) || !r->Skip(size))
        return false;
    }
    if (!r->Number(&id))
      return false;
  }
  if (id == kAdditionalStreamsInfo)
    return false;
  if (id == kMainStreamsInfo) {
    if (!ReadStreamsInfo(r, streams) || !r->Number(&id))
      return false;
  }
  if (id == kFilesInfo) {
    if (!ReadFilesInfo(r, files) || !r->Number(&id))
      return false;
  }
  return id == kEnd;
}

// What libarchive's reader gives an item for its permission bits.
uint32_t PermissionOf(bool has_attrib, uint32_t attrib, bool is_dir) {
  uint32_t mode;
  if (has_attrib && (attrib & kAttributeUnixExtension))
    mode = (attrib >> 16) & 07777;
  else
    mode = is_dir ? 0777 : 0666;
  if (has_attrib && (attrib & kAttributeReadOnly))
    mode &= ~0222u;
  return mode;
}

// Lists every item of `files` (whose names it takes); false when an item
// has no name or the items do not match the data streams of `raw`.
bool BuildItems(const RawStreams& raw,
                RawFiles* files_in,
                ArchiveLayout* layout,
                std::string* error) {
  const RawFiles& files = *files_in;
  for (size_t i = 0; i < raw.sizes.size(); ++i) {
    // The CRC of nothing is 0: an empty file with another is damaged.
    if (raw.sizes[i] == 0 && raw.has_crc[i] && raw.crcs[i] != 0) {
      *error = "damaged headers: the CRC of an empty file is not 0";
      return false;
    }
  }
  size_t next_empty = 0, with_data = 0;
  layout->items.reserve(files.count);
  for (size_t i = 0; i < files.count; ++i) {
    // No packer writes an item without a name, and it would have no place
    // in the output: the archive is refused before anything is written.
    if (files.names[i].empty()) {
      *error = kNamelessItemError;
      return false;
    }
    ItemLayout item;
    item.name = std::move(files_in->names[i]);
    const bool empty_stream = files.empty_stream[i];
    bool empty_file = false;
    if (empty_stream) {
      empty_file =
          next_empty < files.empty_file.size() && files.empty_file[next_empty];
      item.is_anti = next_empty < files.anti.size() && files.anti[next_empty];
      ++next_empty;
    }
    item.is_dir = empty_stream && !empty_file;
    item.has_stream = !empty_stream;
    if (item.has_stream)
      ++with_data;
    if (files.has_mtime[i]) {
      const uint64_t ticks = files.mtimes[i];
      item.has_mtime = true;
      item.mtime_sec = static_cast<int64_t>(ticks / 10000000) - kEpochShift;
      item.mtime_nsec = static_cast<int32_t>(ticks % 10000000) * 100;
    }
    item.perm =
        PermissionOf(files.has_attrib[i], files.attribs[i], item.is_dir);
    layout->items.push_back(std::move(item));
  }
  if (with_data != raw.sizes.size()) {
    *error = "damaged headers: " + std::to_string(with_data) +
             " items with data for " + std::to_string(raw.sizes.size()) +
             " data streams";
    return false;
  }
  return true;
}

// Fills the folders and streams of `layout` (whose items are listed) when
// the parallel decoder takes the archive; false when it does not.
bool BuildParallelLayout(VolumeStream* stream,
                         const RawStreams& raw,
                         const RawFiles& files,
                         ArchiveLayout* layout) {
  // Folders.
  int64_t pack_offset =
      kSignatureHeaderSize + static_cast<int64_t>(raw.pack_pos);
  std::vector<int64_t> pack_offsets;
  for (uint64_t size : raw.pack_sizes) {
    pack_offsets.push_back(pack_offset);
    pack_offset += static_cast<int64_t>(size);
  }
  if (pack_offset > stream->size())
    return false;
  size_t stream_index = 0;
  for (const RawFolder& raw_folder : raw.folders) {
    FolderLayout folder;
    if (raw_folder.substreams == 0 || !ChainOf(raw_folder, &folder.chain))
      return false;
    folder.pack_offset = pack_offsets[raw_folder.first_pack];
    folder.pack_size = raw.pack_sizes[raw_folder.first_pack];
    folder.unpack_size = raw_folder.UnpackSize();
    folder.first_stream = stream_index;
    folder.stream_count = raw_folder.substreams;
    uint64_t offset = 0;
    for (uint64_t i = 0; i < raw_folder.substreams; ++i, ++stream_index) {
      if (stream_index >= raw.sizes.size())
        return false;
      StreamLayout s;
      s.folder = layout->folders.size();
      s.offset = offset;
      s.size = raw.sizes[stream_index];
      s.has_crc = raw.has_crc[stream_index];
      s.crc = raw.crcs[stream_index];
      offset += s.size;
      layout->streams.push_back(s);
    }
    if (offset != folder.unpack_size)
      return false;
    layout->folders.push_back(std::move(folder));
  }
  if (stream_index != raw.sizes.size())
    return false;

  // Items, with the checks that keep parallel writing equal to writing in
  // order: no name twice, no file where another item needs a directory.
  std::set<std::string> files_seen, dirs_needed;
  size_t next_stream = 0;
  for (size_t i = 0; i < layout->items.size(); ++i) {
    ItemLayout& item = layout->items[i];
    const bool dir_attrib =
        files.has_attrib[i] && (files.attribs[i] & kAttributeDirectory);
    if (files.has_attrib[i] && dir_attrib != item.is_dir)
      return false;
    if (files.has_attrib[i] && (files.attribs[i] & kAttributeUnixExtension)) {
      const uint32_t type = (files.attribs[i] >> 16) & S_IFMT;
      if (type != 0 && type != (item.is_dir ? S_IFDIR : S_IFREG))
        return false;  // links and special files: the general reader's
    }
    if (item.has_stream) {
      if (next_stream >= layout->streams.size())
        return false;
      item.stream = next_stream;
      layout->streams[next_stream++].item = i;
    }
    std::vector<std::string> parts;
    if (!SplitItemPath(item.name, &parts))
      return false;  // refused by the general reader, with its text
    if (item.is_anti)
      continue;
    std::string path;
    for (size_t p = 0; p < parts.size(); ++p) {
      if (p)
        path += '/';
      path += parts[p];
      if (p + 1 < parts.size())
        dirs_needed.insert(path);
    }
    if (!parts.empty()) {
      if (item.is_dir)
        dirs_needed.insert(path);
      else if (!files_seen.insert(path).second)
        return false;
    }
    if (item.has_stream)
      layout->total_bytes += layout->streams[item.stream].size;
  }
  if (next_stream != layout->streams.size())
    return false;
  for (const std::string& file : files_seen) {
    if (dirs_needed.count(file))
      return false;
  }
  return true;
}

Result Damaged(const char* what, std::string* error) {
  *error = std::string("damaged headers: ") + what;
  return kDataError;
}

Result OverBudget(std::string* error) {
  return Damaged("they describe more than their size in the archive can hold",
                 error);
}

}  // namespace

std::string HeaderNumber(uint64_t value) {
  int extra = 0;
  while (extra < 8 && value >= (uint64_t{1} << (7 * (extra + 1))))
    ++extra;
  const uint8_t prefix = static_cast<uint8_t>(0xFF00 >> extra);
  const uint8_t top =
      extra < 8 ? static_cast<uint8_t>(value >> (8 * extra)) : 0;
  std::string out(1, static_cast<char>(prefix | top));
  for (int i = 0; i < extra; ++i)
    out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

std::string LittleEndian(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

uint32_t Crc32(const std::string& data) {
  return lzma_crc32(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                    0);
}

Result ReadArchiveLayout(VolumeStream* stream,
                         ArchiveLayout* layout,
                         std::string* error) {
  *layout = ArchiveLayout();
  uint8_t start[kSignatureHeaderSize];
  if (!stream->ReadAt(0, start, sizeof(start)) ||
      memcmp(start, kSignature, sizeof(kSignature)) != 0) {
    *error = "not a 7z archive";
    return kCannotOpenArchive;
  }
  HeaderBudget budget(0);
  ByteReader fixed(start + 12, 20, &budget);
  uint64_t next_offset, next_size, next_crc;
  fixed.Fixed(8, &next_offset);
  fixed.Fixed(8, &next_size);
  fixed.Fixed(4, &next_crc);
  uint64_t start_crc;
  ByteReader(start + 8, 4, &budget).Fixed(4, &start_crc);
  if (start[6] != 0 || lzma_crc32(start + 12, 20, 0) != start_crc)
    return Damaged("the start header's CRC does not match", error);
  if (next_size == 0 && next_offset == 0)
    return kOk;  // an archive without items
  const uint64_t available = static_cast<uint64_t>(stream->size());
  if (next_size == 0 || next_size > kMaxHeaderSize ||
      next_offset > (uint64_t{1} << 62)) {
    return Damaged("impossible header position", error);
  }
  if (kSignatureHeaderSize + next_offset + next_size > available) {
    if (stream->is_volume_set()) {
      *error = "the archive continues past its last volume (volume " +
               std::to_string(stream->volume_count() + 1) + " is missing)";
      return kMissingVolume;
    }
    *error = "the archive is truncated";
    return kDataError;
  }
  std::vector<uint8_t> header(next_size);
  if (!stream->ReadAt(kSignatureHeaderSize + static_cast<int64_t>(next_offset),
                      header.data(), header.size())) {
    *error = "cannot read the archive's headers";
    return kDataError;
  }
  if (lzma_crc32(header.data(), header.size(), 0) != next_crc)
    return Damaged("CRC mismatch", error);
  budget.AddStored(next_size);
  if (!budget.Take(next_size, kHeaderByteCost))
    return OverBudget(error);
  // Headers are usually packed themselves: unpack until a plain one.
  for (int depth = 0; depth < 4; ++depth) {
    ByteReader r(header.data(), header.size(), &budget);
    uint64_t id;
    if (!r.Number(&id))
      return Damaged("empty", error);
    if (id == kHeader) {
      RawStreams streams;
      RawFiles files;
      if (!ReadHeader(&r, &streams, &files)) {
        if (budget.exceeded())
          return OverBudget(error);
        return Damaged("unreadable item list", error);
      }
      if (!BuildItems(streams, &files, layout, error))
        return kDataError;
      for (const RawFolder& folder : streams.folders) {
        layout->unsupported_method = UnsupportedMethodOf(folder);
        if (!layout->unsupported_method.empty())
          break;
      }
      layout->parallel = BuildParallelLayout(stream, streams, files, layout);
      if (!layout->parallel) {
        layout->folders.clear();
        layout->streams.clear();
        layout->total_bytes = 0;
      }
      return kOk;
    }
    if (id != kEncodedHeader)
      return Damaged("unknown header kind", error);
    RawStreams streams;
    if (!ReadStreamsInfo(&r, &streams) || streams.folders.empty())
      return Damaged("unreadable packed header", error);
    std::vector<uint8_t> unpacked;
    if (!DecodeWhole(stream, streams, streams.folders[0], &budget, &unpacked)) {
      if (budget.exceeded())
        return OverBudget(error);
      return Damaged("the packed header cannot be unpacked", error);
    }
    header = std::move(unpacked);
  }
  return Damaged("headers packed too deep", error);
}

}  // namespace sevenzip

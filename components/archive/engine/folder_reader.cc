/*
 * Reads a folder's unpacked data in order through one ChainDecoder. Open copies the chain; when
 * its packed-side step is PPMd, Open opens a PpmdSource and puts a stored LZMA2 step in its place,
 * so liblzma runs the whole chain either way. Read keeps asking the decoder for bytes and calls
 * FillInput whenever the chain has taken all its input. That input is either the next piece of the
 * packed stream, read by offset from the VolumeStream, or the next PPMd output wrapped as one
 * stored LZMA2 chunk. PpmdSource serves libarchive an archive of three parts (its start header,
 * the real packed stream and its header) through read and seek callbacks. Open must come before
 * Read.
 */
#include "components/archive/engine/folder_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "components/archive/engine/archive_layout.h"
#include "components/archive/engine/chain_decoder.h"
#include "components/archive/engine/volume_stream.h"

namespace sevenzip {

namespace {

// Packed bytes, or stored LZMA2 chunks, handed to the chain at a time.
constexpr size_t kInputSize = 1 << 16;
// The LZMA2 property of the stored chunks' stream: a dictionary of 128 KiB,
// more than one chunk.
constexpr uint8_t kStoredLzma2Property = 10;
// The coder id that the made-up header gives its single folder.
constexpr uint8_t kPpmdId[] = {0x03, 0x04, 0x01};

}  // namespace

// The PPMd step: libarchive reads an archive of one item, "a", whose folder
// is that one coder over the real packed stream.
class FolderReader::PpmdSource {
 public:
  PpmdSource(VolumeStream* stream,
             int64_t pack_offset,
             uint64_t pack_size,
             const Method& ppmd)
      : stream_(stream), pack_offset_(pack_offset), pack_size_(pack_size) {
    // A plain header: one packed stream at the start, one folder of the
    // PPMd coder with its properties and unpacked size, the substreams
    // record, and one item named "a".
    header_ = "\x01\x04\x06" + HeaderNumber(0) + HeaderNumber(1) + "\x09" +
              HeaderNumber(pack_size) + std::string(1, '\0');
    header_ += "\x07\x0B" + HeaderNumber(1) + std::string(1, '\0');
    header_ += "\x01" + std::string(1, static_cast<char>(0x20 | 3)) +
               std::string(reinterpret_cast<const char*>(kPpmdId), 3) +
               HeaderNumber(ppmd.props.size()) +
               std::string(ppmd.props.begin(), ppmd.props.end());
    // libarchive needs the substreams record, if only its end.
    header_ += "\x0C" + HeaderNumber(ppmd.unpack_size) + std::string(1, '\0') +
               std::string("\x08\x00\x00", 3);
    header_ += "\x05" + HeaderNumber(1) + "\x11" + HeaderNumber(5) +
               std::string("\0a\0\0\0", 5) + std::string(2, '\0');
    // The tail puts the header right after the packed stream, at an offset from the end of the
    // start header equal to the packed size, and gives the header's size and CRC; the start header
    // holds the tail's CRC.
    const std::string tail = LittleEndian(pack_size, 8) +
                             LittleEndian(header_.size(), 8) +
                             LittleEndian(Crc32(header_), 4);
    start_ = std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) +
             LittleEndian(Crc32(tail), 4) + tail;
    // Example: the 32-byte start, 1000 packed bytes and an 80-byte header give a 1112-byte
    // archive.
    size_ = static_cast<int64_t>(start_.size() + pack_size_ + header_.size());
  }

  ~PpmdSource() {
    if (archive_)
      archive_read_free(archive_);
  }

  bool Open(std::string* error) {
    archive_ = archive_read_new();
    if (!archive_) {
      *error = "out of memory";
      return false;
    }
    archive_read_support_format_7zip(archive_);
    archive_read_set_callback_data(archive_, this);
    archive_read_set_read_callback(archive_, &PpmdSource::ReadCallback);
    archive_read_set_seek_callback(archive_, &PpmdSource::SeekCallback);
    struct archive_entry* entry = nullptr;
    // Opening reads the start and the header through the callbacks; the first header is that of
    // item "a", whose data Read then returns.
    if (archive_read_open1(archive_) != ARCHIVE_OK ||
        archive_read_next_header(archive_, &entry) != ARCHIVE_OK) {
      *error = "PPMd: " + Text();
      return false;
    }
    return true;
  }

  // Reads up to `size` unpacked bytes; 0 at the end, -1 on failure.
  ssize_t Read(uint8_t* out, size_t size, std::string* error) {
    la_ssize_t got = archive_read_data(archive_, out, size);
    if (got < 0)
      *error = "PPMd: " + Text();
    return got;
  }

 private:
  std::string Text() {
    const char* text = archive_error_string(archive_);
    return text && *text ? text : "unknown archive error";
  }

  static la_ssize_t ReadCallback(struct archive*,
                                 void* data,
                                 const void** buffer) {
    return static_cast<PpmdSource*>(data)->Serve(buffer);
  }

  static la_int64_t SeekCallback(struct archive*,
                                 void* data,
                                 la_int64_t offset,
                                 int whence) {
    auto* self = static_cast<PpmdSource*>(data);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? self->position_
                                        : self->size_;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
      return ARCHIVE_FATAL;
    const int64_t target = base + offset;
    // Seeks stay within the made-up archive; its very end is allowed.
    if (target < 0 || target > self->size_)
      return ARCHIVE_FATAL;
    self->position_ = target;
    return target;
  }

  // Hands libarchive the bytes at the current position: the start header,
  // the packed stream read from the archive, or the header.
  la_ssize_t Serve(const void** buffer) {
    const int64_t start = static_cast<int64_t>(start_.size());
    const int64_t packed_end = start + static_cast<int64_t>(pack_size_);
    // Each call returns at most the rest of the current part, so one buffer never spans two parts:
    // from position 10 the first call gives 22 bytes of the start, and the next gives packed data.
    if (position_ < start) {
      *buffer = start_.data() + position_;
      const la_ssize_t size = start - position_;
      position_ = start;
      return size;
    }
    if (position_ < packed_end) {
      // The packed stream is served in pieces of at most 64 KiB, read from the archive at the same
      // distance past pack_offset_.
      const size_t size = static_cast<size_t>(
          std::min<int64_t>(kInputSize, packed_end - position_));
      buffer_.resize(kInputSize);
      if (!stream_->ReadAt(pack_offset_ + (position_ - start), buffer_.data(),
                           size)) {
        archive_set_error(archive_, EIO, "cannot read the packed data");
        return ARCHIVE_FATAL;
      }
      *buffer = buffer_.data();
      position_ += static_cast<int64_t>(size);
      return static_cast<la_ssize_t>(size);
    }
    if (position_ < size_) {
      *buffer = header_.data() + (position_ - packed_end);
      const la_ssize_t size = size_ - position_;
      position_ = size_;
      return size;
    }
    return 0;
  }

  VolumeStream* stream_;
  const int64_t pack_offset_;
  const uint64_t pack_size_;
  std::string start_;
  std::string header_;
  int64_t size_ = 0;
  int64_t position_ = 0;
  std::vector<uint8_t> buffer_;
  struct archive* archive_ = nullptr;
};

// Input state kept between Read calls: `in` and `in_left` are what the chain has not yet taken
// from `input`. `input_done` is set once the last input was handed over, `first_chunk` picks the
// first stored chunk's control byte, and `end` is set once the chain reported its end.
struct FolderReader::ChainState {
  ChainDecoder decoder;
  std::vector<uint8_t> input;
  const uint8_t* in = nullptr;
  size_t in_left = 0;
  bool input_done = false;
  bool first_chunk = true;
  bool end = false;
};

FolderReader::FolderReader() = default;
FolderReader::~FolderReader() = default;

bool FolderReader::Open(VolumeStream* stream,
                        const FolderLayout& folder,
                        std::string* error) {
  stream_ = stream;
  pack_offset_ = folder.pack_offset;
  pack_size_ = folder.pack_size;
  packed_read_ = 0;
  chain_ = std::make_unique<ChainState>();
  // A copy, since the PPMd step is replaced below.
  std::vector<Method> chain = folder.chain;
  if (!chain.empty() && chain.back().kind == Method::kPpmd) {
    ppmd_ = std::make_unique<PpmdSource>(stream, pack_offset_, pack_size_,
                                         chain.back());
    if (!ppmd_->Open(error))
      return false;
    Method stored;
    stored.kind = Method::kLzma2;
    stored.props = {kStoredLzma2Property};
    // The stored step keeps PPMd's output size, so ChainDecoder caps its dictionary at that size:
    // 1000 bytes of output give 4096.
    stored.unpack_size = chain.back().unpack_size;
    chain.back() = stored;
  }
  if (!chain_->decoder.Init(chain)) {
    *error = "unsupported coder properties";
    return false;
  }
  return true;
}

bool FolderReader::FillInput(std::string* error) {
  ChainState& c = *chain_;
  // Three bytes more than a full input, for a stored chunk's header in front of up to 64 KiB of
  // PPMd output.
  c.input.resize(kInputSize + 3);
  if (!ppmd_) {
    // packed_read_ never passes pack_size_; an empty packed stream gives want 0 and sets
    // input_done at once.
    const size_t want = static_cast<size_t>(
        std::min<uint64_t>(kInputSize, pack_size_ - packed_read_));
    if (!stream_->ReadAt(pack_offset_ + static_cast<int64_t>(packed_read_),
                         c.input.data(), want)) {
      *error = "cannot read the packed data";
      return false;
    }
    packed_read_ += want;
    c.in = c.input.data();
    c.in_left = want;
    c.input_done = packed_read_ == pack_size_;
    return true;
  }
  // A stored LZMA2 chunk of what PPMd gives next (at most 64 KiB), or the
  // stream's end.
  const ssize_t got = ppmd_->Read(c.input.data() + 3, kInputSize, error);
  if (got < 0)
    return false;
  // PPMd is at its end: a lone 0x00 byte ends the LZMA2 stream.
  if (got == 0) {
    c.input[0] = 0x00;
    c.in_left = 1;
    c.input_done = true;
  } else {
    // The first stored chunk takes a different control byte from those after it.
    c.input[0] = c.first_chunk ? 0x01 : 0x02;
    // The chunk's size minus one, high byte first: 300 bytes give 0x01 0x2B, and 65536 give 0xFF
    // 0xFF.
    c.input[1] = static_cast<uint8_t>((got - 1) >> 8);
    c.input[2] = static_cast<uint8_t>(got - 1);
    c.in_left = static_cast<size_t>(got) + 3;
    c.first_chunk = false;
  }
  c.in = c.input.data();
  return true;
}

bool FolderReader::Read(uint8_t* out, size_t size, std::string* error) {
  ChainState& c = *chain_;
  while (size > 0) {
    // The chain ended while the caller still wants bytes.
    if (c.end) {
      *error = "unexpected end of data";
      return false;
    }
    // Input is fetched only once the chain has taken all it had.
    if (c.in_left == 0 && !c.input_done && !FillInput(error))
      return false;
    // The sum of input left and output room, used below to see whether the call moved anything.
    const size_t before = c.in_left + size;
    uint8_t* next = out;
    size_t out_left = size;
    if (!c.decoder.Decode(&c.in, &c.in_left, &next, &out_left, c.input_done,
                          &c.end)) {
      *error = "damaged data";
      return false;
    }
    // When input ran out with more to come, the check below lets the loop fetch more instead of
    // failing.
    out = next;
    size = out_left;
    // No progress with input at hand, or at the end of it: damaged.
    if (c.in_left + out_left == before && size > 0 &&
        (c.input_done || c.in_left > 0)) {
      *error = "unexpected end of data";
      return false;
    }
  }
  return true;
}

}  // namespace sevenzip

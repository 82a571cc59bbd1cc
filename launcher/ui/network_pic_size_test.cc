#include "launcher/ui/network_pic_size.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void AppendBigEndian(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendChunk(std::string* out, const char* type, const std::string& body) {
  AppendBigEndian(out, static_cast<uint32_t>(body.size()));
  std::string typed = std::string(type, 4) + body;
  out->append(typed);
  AppendBigEndian(out, static_cast<uint32_t>(crc32(
                           0, reinterpret_cast<const Bytef*>(typed.data()),
                           static_cast<uInt>(typed.size()))));
}

// A complete black-and-white PNG of `width` × `height`, all pixels 0: one
// bit a pixel compresses so well that a file of some kilobytes declares
// an image of gigabytes.
std::vector<uint8_t> ZeroPng(uint32_t width, uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  AppendBigEndian(&header, width);
  AppendBigEndian(&header, height);
  header += std::string("\x01\x00\x00\x00\x00", 5);  // 1-bit grey
  AppendChunk(&png, "IHDR", header);

  // Each row: filter byte 0, then width bits of zeros.
  std::vector<Bytef> row(1 + (width + 7) / 8, 0);
  std::string compressed;
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  std::vector<Bytef> out(64 * 1024);
  for (uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    stream.next_in = row.data();
    stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(reinterpret_cast<char*>(out.data()),
                        out.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  AppendChunk(&png, "IDAT", compressed);
  AppendChunk(&png, "IEND", "");
  return std::vector<uint8_t>(png.begin(), png.end());
}

// The bound is on the pixels, at most those of the main window at scale
// 200; bytes that are no picture have no size.
TEST(NetworkPicSizeTest, BoundOnDeclaredPixels) {
  struct Case {
    uint32_t width;
    uint32_t height;
    bool fits;
  } cases[] = {
      {1280, 768, true},  {2560, 1536, true}, {2561, 1536, false},
      {1536, 2560, true}, {5000, 786, true},  {8000, 8000, false},
      {25000, 1, true},   {1, 1, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> png = ZeroPng(c.width, c.height);
    std::optional<PictureSize> size = ReadPictureSize(png.data(), png.size());
    ASSERT_TRUE(size) << c.width << "x" << c.height;
    EXPECT_EQ(size->width, static_cast<int>(c.width));
    EXPECT_EQ(size->height, static_cast<int>(c.height));
    EXPECT_EQ(PictureFitsBound(png.data(), png.size()), c.fits)
        << c.width << "x" << c.height;
  }
  const std::string page = "<html>not here</html>";
  const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
  EXPECT_FALSE(ReadPictureSize(bytes, page.size()));
  EXPECT_FALSE(PictureFitsBound(bytes, page.size()));
  EXPECT_FALSE(PictureFitsBound(nullptr, 0));
  std::vector<uint8_t> cut = ZeroPng(10, 10);
  cut.resize(20);  // inside the header
  EXPECT_FALSE(PictureFitsBound(cut.data(), cut.size()));
}

// A line "key: N kB" of the process's status, in bytes.
uint64_t StatusBytes(const std::string& wanted) {
  std::ifstream status("/proc/self/status");
  std::string key;
  uint64_t kib = 0;
  while (status >> key) {
    if (key == wanted) {
      status >> kib;
      break;
    }
  }
  return kib * 1024;
}

// Measures a 25000 × 25000 picture (1.9 GB of pixels, in a file of some
// 76 KB); exits 0 when it was measured and refused without the process
// ever mapping more than 256 MiB beyond what it held before.
void MeasureBomb() {
  std::vector<uint8_t> bomb = ZeroPng(25000, 25000);
  const uint64_t before = StatusBytes("VmSize:");
  std::optional<PictureSize> size = ReadPictureSize(bomb.data(), bomb.size());
  const bool measured = size && size->width == 25000 && size->height == 25000;
  const bool refused = !PictureFitsBound(bomb.data(), bomb.size());
  const bool small = StatusBytes("VmPeak:") < before + (uint64_t{256} << 20);
  _exit(measured && refused && small ? 0 : 1);
}

TEST(NetworkPicSizeDeathTest, DecompressionBombIsRefusedUnread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(MeasureBomb(), testing::ExitedWithCode(0), "");
}

}  // namespace

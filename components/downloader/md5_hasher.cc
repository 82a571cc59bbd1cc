/*
 * Computes MD5 digests through OpenSSL's EVP interface, both over fed buffers and over a file's
 * prefix read from disk. Every hasher shares one digest object and owns its own context, which
 * FinishHex puts back into the initial state. HashFile opens through OpenOwnFile, so only a
 * regular file is read.
 */
#include "components/downloader/md5_hasher.h"

#include "components/downloader/own_file.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <vector>

namespace cv_paxkit {

namespace {

// Looked up once: finding the digest anew at every start costs more than
// hashing a small file.
const EVP_MD* Md5Digest() {
  static const EVP_MD* const digest = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    // A failed fetch falls back to OpenSSL's built-in MD5 object.
    return fetched ? fetched : EVP_md5();
  }();
  return digest;
}

}  // namespace

Md5Hasher::Md5Hasher() : ctx_(EVP_MD_CTX_new()) {
  Reset();
}

Md5Hasher::~Md5Hasher() {
  EVP_MD_CTX_free(ctx_);
}

void Md5Hasher::Reset() {
  EVP_DigestInit_ex(ctx_, Md5Digest(), nullptr);
}

void Md5Hasher::Update(const void* data, size_t size) {
  // An empty update is skipped, so a null pointer with size zero never reaches OpenSSL.
  if (size)
    EVP_DigestUpdate(ctx_, data, size);
}

std::string Md5Hasher::FinishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_, digest, &length);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two digits, high nibble first: 0x9e gives 9 (0x9e >> 4) and 'e' (0x9e & 15
    // = 14).
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 15]);
  }
  // The hasher is ready for the next digest without an explicit Reset.
  Reset();
  return hex;
}

bool SameDigest(const std::string& a, const std::string& b) {
  // Empty digests never match, so two missing digests do not count as agreement.
  if (a.size() != b.size() || a.empty())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

int64_t HashFile(const std::string& path,
                 int64_t length,
                 Md5Hasher* hasher,
                 const std::function<bool(int64_t)>& on_chunk) {
  int fd = OpenOwnFile(path, O_RDONLY);
  if (fd < 0)
    return -1;
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Reads of this size keep the buffer in the CPU caches between the read
  // and the hash; larger ones made the check slower than md5sum.
  constexpr size_t kChunk = 128 << 10;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  int64_t total = 0;
  bool ok = true;
  // A negative length reads to end of file; otherwise the last read is trimmed, so a length of 300
  // KiB reads 128, 128 and 44 KiB.
  while (length < 0 || total < length) {
    size_t want = kChunk;
    if (length >= 0 && static_cast<int64_t>(want) > length - total)
      want = static_cast<size_t>(length - total);
    ssize_t got = read(fd, buffer.get(), want);
    if (got < 0) {
      ok = false;
      break;
    }
    // A file shorter than `length` stops here and returns its shorter count, not -1.
    if (got == 0)
      break;
    hasher->Update(buffer.get(), static_cast<size_t>(got));
    total += got;
    // A stop returns -1 even though the hasher has already been fed data.
    if (on_chunk && !on_chunk(total)) {
      ok = false;
      break;
    }
  }
  close(fd);
  return ok ? total : -1;
}

}  // namespace cv_paxkit

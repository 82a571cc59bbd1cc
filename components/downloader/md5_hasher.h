#ifndef COMPONENTS_DOWNLOADER_MD5_HASHER_H_
#define COMPONENTS_DOWNLOADER_MD5_HASHER_H_

#include <cstdint>
#include <functional>
#include <string>

// OpenSSL's digest context (EVP_MD_CTX).
struct evp_md_ctx_st;

namespace cv_paxkit {

// Incremental MD5 over OpenSSL's EVP interface.
class Md5Hasher {
 public:
  Md5Hasher();
  ~Md5Hasher();
  Md5Hasher(const Md5Hasher&) = delete;
  Md5Hasher& operator=(const Md5Hasher&) = delete;

  void Reset();
  void Update(const void* data, size_t size);
  // Lower-case hex digest of everything fed since the last Reset. Leaves the
  // hasher reset.
  std::string FinishHex();

 private:
  evp_md_ctx_st* ctx_;  // Owned.
};

// True when `a` and `b` are the same hex digest, ignoring letter case.
bool SameDigest(const std::string& a, const std::string& b);

// Feeds the first `length` bytes of the file at `path` (all of it when
// `length` is negative) to `hasher`. `on_chunk` is called with the bytes read
// so far after every chunk and may return false to stop. Returns the bytes
// fed, or -1 when the file cannot be read or was stopped.
int64_t HashFile(const std::string& path,
                 int64_t length,
                 Md5Hasher* hasher,
                 const std::function<bool(int64_t)>& on_chunk);

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_MD5_HASHER_H_

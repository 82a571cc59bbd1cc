/*
 * Md5Hex hashes with OpenSSL's one-shot EVP_Digest and spells the digest in hex, while Gzip
 * compresses a whole string into one gzip member with a single zlib call.
 */
#include "tests/support/test_data.h"

#include <openssl/evp.h>
#include <zlib.h>

namespace suite_test {

std::string Md5Hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // Each byte becomes two digits, high half first, so 0xa7 gives "a7" and MD5's 16 bytes give 32
  // digits.
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 15]);
  }
  return hex;
}

std::string Gzip(const std::string& text) {
  z_stream stream = {};
  // windowBits 31 is 15 plus 16, which asks zlib for a gzip wrapper.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8,
               Z_DEFAULT_STRATEGY);
  // Sized from deflateBound with spare room so one Z_FINISH call can finish, then cut to
  // total_out.
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace suite_test

#include "fetra/src/http_get.h"

#include <curl/curl.h>
#include <zlib.h>

#include <iostream>
#include <sstream>

#include "net/https_get.h"
#include "settings/settings_file.h"

namespace fetra {

namespace {

constexpr size_t kInflateChunk = 32768;

}  // namespace

std::string GunzipBody(const std::string& body, size_t max_size) {
  z_stream stream = {};
  if (inflateInit2(&stream, 31) != Z_OK) {
    std::cerr << "inflateInit2 failed\n" << std::flush;
    return std::string();
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  std::string output;
  unsigned char chunk[kInflateChunk];
  for (;;) {
    stream.next_out = chunk;
    stream.avail_out = kInflateChunk;
    int result = inflate(&stream, Z_NO_FLUSH);
    if (result < 0) {
      std::ostringstream line;
      line << "inflate failed: ";
      if (stream.msg)
        line << stream.msg;
      std::cerr << line.str() + "\n" << std::flush;
      inflateEnd(&stream);
      return std::string();
    }
    size_t produced = kInflateChunk - stream.avail_out;
    if (produced > max_size - output.size()) {
      std::cerr << "inflate failed: inflated body larger than " +
                       std::to_string(max_size) + " bytes\n"
                << std::flush;
      inflateEnd(&stream);
      return std::string();
    }
    output.append(reinterpret_cast<char*>(chunk), produced);
    if (stream.avail_out != 0) {
      inflateEnd(&stream);
      return output;
    }
  }
}

std::string HttpGet(const std::string& url,
                    bool gunzip,
                    const platform::FetchLimits& limits,
                    std::string* transfer_error) {
  if (transfer_error)
    transfer_error->clear();
  // A list server that stops answering, or trickles its answer, must not
  // hold the worker for long.
  net::GetResult got = net::HttpsGet(url, net::TlsSettings{settings::CaFile()},
                                     {.max_body_size = limits.max_body_size,
                                      .connect_timeout_seconds = 30,
                                      .time_limit_ms = limits.time_limit_ms,
                                      .stall_seconds = 60});
  if (got.code != CURLE_OK) {
    if (got.out_of_memory)
      std::cerr << "not enough memory (realloc returned NULL)\n" << std::flush;
    if (got.too_large) {
      std::cerr << "response of " + url + " is larger than " +
                       std::to_string(limits.max_body_size) + " bytes\n"
                << std::flush;
    }
    std::cerr << "curl_easy_perform() failed: " + url +
                     " error:" + curl_easy_strerror(got.code) + "\n"
              << std::flush;
    if (transfer_error) {
      *transfer_error =
          got.too_large
              ? "larger than " + std::to_string(limits.max_body_size) + " bytes"
              : curl_easy_strerror(got.code);
    }
    return std::string();
  }
  if (gunzip)
    return GunzipBody(got.body, limits.max_body_size);
  return std::string(got.body.c_str());
}

}  // namespace fetra

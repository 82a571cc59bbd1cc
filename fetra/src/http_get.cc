/*
 * Fetches a URL through the shared HTTPS client with the settings' CA file, the caller's limits
 * and the list stop flag, turning each failure into a short reason plus a stderr line. A good body
 * is either inflated from gzip or returned up to its first zero byte, and the received body and
 * the inflated output are both held to the same max_body_size.
 */
#include "fetra/src/http_get.h"

#include <curl/curl.h>
#include <zlib.h>

#include <iostream>
#include <sstream>

#include "fetra/src/list_fetch_stop.h"
#include "net/https_get.h"
#include "settings/settings_file.h"

namespace fetra {

namespace {

constexpr size_t kInflateChunk = 32768;
constexpr long kConnectTimeoutSeconds = 30;

const char kInflateFailed[] = "inflate failed";
const char kStopped[] = "stopped";

std::string LargerThan(size_t max_size) {
  return "larger than " + std::to_string(max_size) + " bytes";
}

}  // namespace

std::string GunzipBody(const std::string& body,
                       size_t max_size,
                       std::string* error) {
  std::string ignored;
  if (!error)
    error = &ignored;
  error->clear();
  z_stream stream = {};
  // Window bits 31, that is 15 plus 16, make zlib accept only a gzip wrapper, so a plain body
  // fails with "incorrect header check".
  if (inflateInit2(&stream, 31) != Z_OK) {
    std::cerr << "inflateInit2 failed\n" << std::flush;
    *error = kInflateFailed;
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
    // Any negative result is an error; an empty body fails here since inflate can make no
    // progress.
    if (result < 0) {
      std::ostringstream line;
      line << "inflate failed: ";
      if (stream.msg)
        line << stream.msg;
      std::cerr << line.str() + "\n" << std::flush;
      inflateEnd(&stream);
      *error = kInflateFailed;
      return std::string();
    }
    size_t produced = kInflateChunk - stream.avail_out;
    // output never exceeds max_size, so the subtraction cannot wrap: with max_size 16777216 and
    // that much already inflated, any further byte fails.
    if (produced > max_size - output.size()) {
      std::cerr << "inflate failed: inflated body larger than " +
                       std::to_string(max_size) + " bytes\n"
                << std::flush;
      inflateEnd(&stream);
      *error = "inflated " + LargerThan(max_size);
      return std::string();
    }
    output.append(reinterpret_cast<char*>(chunk), produced);
    // Room left in the chunk means inflate ran out of input or reached the stream end, so the
    // output is complete; a truncated body also ends here, without error.
    if (stream.avail_out != 0) {
      inflateEnd(&stream);
      return output;
    }
  }
}

std::string HttpGet(const std::string& url,
                    bool gunzip,
                    const platform::FetchLimits& limits,
                    std::string* error) {
  std::string ignored;
  if (!error)
    error = &ignored;
  error->clear();
  // A list server that stops answering, or trickles its answer, must not
  // hold the worker for long; nor may it once the launcher said stop.
  net::GetResult got =
      net::HttpsGet(url, net::TlsSettings{settings::CaFile()},
                    {.max_body_size = limits.max_body_size,
                     .connect_timeout_seconds =
                         limits.ConnectTimeoutSeconds(kConnectTimeoutSeconds),
                     .time_limit_ms = limits.time_limit_ms,
                     .stall_seconds = 60,
                     .stop = &ListFetchStop::Stopped()});
  if (got.code != CURLE_OK) {
    if (got.out_of_memory)
      std::cerr << "not enough memory (realloc returned NULL)\n" << std::flush;
    if (got.too_large) {
      std::cerr << "response of " + url + " is larger than " +
                       std::to_string(limits.max_body_size) + " bytes\n"
                << std::flush;
    }
    // CURLE_ABORTED_BY_CALLBACK is reported as "stopped"; otherwise an oversize body is named by
    // the limit rather than by libcurl's text.
    if (got.code == CURLE_ABORTED_BY_CALLBACK) {
      *error = kStopped;
    } else {
      *error = got.too_large ? LargerThan(limits.max_body_size)
                             : curl_easy_strerror(got.code);
    }
    std::cerr << "curl_easy_perform() failed: " + url +
                     " error:" + curl_easy_strerror(got.code) + "\n"
              << std::flush;
    return std::string();
  }
  // Redirects are not followed, so a 302 fails here like any status outside 200 to 299.
  if (got.status < 200 || got.status > 299) {
    *error = "HTTP " + std::to_string(got.status);
    std::cerr << "HttpGet failed: " + url + " error:" + *error + "\n"
              << std::flush;
    return std::string();
  }
  if (gunzip)
    return GunzipBody(got.body, limits.max_body_size, error);
  // Building from c_str() ends the text at the first zero byte, so a body of abc, a zero byte and
  // def gives abc.
  return std::string(got.body.c_str());
}

}  // namespace fetra

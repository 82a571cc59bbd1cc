#include "fetra/src/http_get.h"

#include <curl/curl.h>
#include <zlib.h>

#include <iostream>
#include <new>
#include <sstream>

#include "platform/settings.h"

namespace fetra {

namespace {

constexpr size_t kInflateChunk = 32768;

struct Body {
  std::string data;
  size_t max_size = 0;
  bool too_large = false;
};

// Appends each delivered piece to the Body at `userdata`, up to its limit.
size_t WriteToBuffer(char* data, size_t size, size_t nmemb, void* userdata) {
  size_t n = size * nmemb;
  auto* body = static_cast<Body*>(userdata);
  if (n > body->max_size - body->data.size()) {
    body->too_large = true;
    return 0;
  }
  try {
    body->data.append(data, n);
  } catch (const std::bad_alloc&) {
    std::cerr << "not enough memory (realloc returned NULL)\n" << std::flush;
    return 0;
  }
  return n;
}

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
                    const platform::FetchLimits& limits) {
  Body buffer;
  buffer.max_size = limits.max_body_size;
  curl_global_init(CURL_GLOBAL_ALL);
  CURL* curl = curl_easy_init();
  std::string result;
  if (curl) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Peer and host verification stay on (the library's defaults); the
    // authority comes from the settings when one is given.
    std::string ca_file = platform::CaFile();
    if (!ca_file.empty())
      curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
    // A list server that stops answering, or trickles its answer, must not
    // hold the worker for long.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.time_limit_ms);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    CURLcode res = curl_easy_perform(curl);
    if (res != CURLE_OK) {
      if (buffer.too_large) {
        std::cerr << "response of " + url + " is larger than " +
                         std::to_string(limits.max_body_size) + " bytes\n"
                  << std::flush;
      }
      std::cerr << "curl_easy_perform() failed: " + url +
                       curl_easy_strerror(res) + "\n"
                << std::flush;
    } else if (gunzip) {
      result = GunzipBody(buffer.data, limits.max_body_size);
    } else {
      result = std::string(buffer.data.c_str());
    }
    curl_easy_cleanup(curl);
  } else {
    std::cerr << "curl_easy_perform() failed: " + url +
                     curl_easy_strerror(CURLE_FAILED_INIT) + "\n"
              << std::flush;
  }
  curl_global_cleanup();
  return result;
}

}  // namespace fetra

#include "launcher/url_fetch.h"

#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "platform/settings.h"

namespace {

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kStallSeconds = 30;

// The received body, kept NUL-terminated.
struct Body {
  char* data = nullptr;
  size_t size = 0;
  size_t max_size = 0;
  bool too_large = false;
};

size_t WriteBody(char* block, size_t element_size, size_t count, void* user) {
  Body* body = static_cast<Body*>(user);
  size_t block_size = element_size * count;
  if (block_size > body->max_size - body->size) {
    body->too_large = true;
    return 0;
  }
  char* grown =
      static_cast<char*>(realloc(body->data, body->size + block_size + 1));
  if (!grown) {
    fprintf(stderr, "not enough memory (realloc returned NULL)\n\n");
    return 0;
  }
  body->data = grown;
  memcpy(body->data + body->size, block, block_size);
  body->size += block_size;
  body->data[body->size] = '\0';
  return block_size;
}

void InitCurlOnce() {
  // Stays initialised for the whole process: other threads (the usage
  // reporter) transfer too.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

}  // namespace

std::string FetchUrlText(const std::string& url,
                         const platform::FetchLimits& limits) {
  InitCurlOnce();
  CURL* curl = curl_easy_init();
  if (!curl) {
    fprintf(stderr, "curl_easy_perform() failed: %s error:%s\n", url.c_str(),
            curl_easy_strerror(CURLE_FAILED_INIT));
    return std::string();
  }
  Body body;
  body.max_size = limits.max_body_size;
  body.data = static_cast<char*>(malloc(1));
  if (body.data)
    body.data[0] = '\0';

  std::string ca_file = platform::CaFile();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.time_limit_ms);

  std::string result;
  CURLcode code = body.data ? curl_easy_perform(curl) : CURLE_OUT_OF_MEMORY;
  if (code != CURLE_OK) {
    if (body.too_large) {
      fprintf(stderr, "response of %s is larger than %zu bytes; dropped\n",
              url.c_str(), limits.max_body_size);
    }
    fprintf(stderr, "curl_easy_perform() failed: %s error:%s\n", url.c_str(),
            curl_easy_strerror(code));
  } else {
    result = body.data;  // up to the first NUL byte
  }
  free(body.data);
  curl_easy_cleanup(curl);
  return result;
}

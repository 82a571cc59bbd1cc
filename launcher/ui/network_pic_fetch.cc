#include "launcher/ui/network_pic_fetch.h"

#include <curl/curl.h>

#include <limits>
#include <mutex>

#include "platform/settings.h"

namespace {

// A picture larger than this is refused (the byte count is 32 bits wide).
constexpr size_t kMaxPictureBytes = 64 * 1024 * 1024;

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  auto* buffer = static_cast<PictureBytes*>(user);
  const size_t block = size * count;
  if (buffer->data.size() + block > kMaxPictureBytes)
    return 0;  // ends the transfer as a failure
  buffer->data.insert(buffer->data.end(), data, data + block);
  buffer->count += static_cast<uint32_t>(block);
  return block;
}

void InitCurlOnce() {
  // Stays initialised for the whole process: other threads transfer too.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

}  // namespace

std::string HighResolutionPictureAddress(std::string_view address) {
  std::string result(address);
  size_t at = result.find(".png");
  if (at != std::string::npos)
    result.replace(at, 4, "2.png");
  return result;
}

bool FetchUrlToMemory(const std::string& url, PictureBytes* buffer) {
  InitCurlOnce();
  CURL* curl = curl_easy_init();
  if (!curl)
    return false;
  const std::string ca_file = platform::CaFile();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, buffer);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kPictureConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kPictureTransferTimeoutSeconds);
  const size_t old_size = buffer->data.size();
  const uint32_t old_count = buffer->count;
  CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    // A broken transfer keeps nothing, so a later load may try again.
    buffer->data.resize(old_size);
    buffer->count = old_count;
    return false;
  }
  return true;
}

const PictureBytes* NetworkPictureCache::BytesForScale(int scale) {
  const std::string address = address_;
  PictureBytes* source = nullptr;
  if (scale <= 100) {
    if (standard_.count == 0 && !FetchUrlToMemory(address, &standard_))
      return nullptr;
    source = &standard_;
  } else {
    if (high_resolution_.count == 0 &&
        !FetchUrlToMemory(HighResolutionPictureAddress(address),
                          &high_resolution_)) {
      return nullptr;
    }
    source = &high_resolution_;
  }
  return source->count > 0 ? source : nullptr;
}

/*
 * Fetches picture bytes over HTTPS and keeps one buffer per resolution of an address.
 * BytesForScale chooses the standard or high-resolution buffer by scale and fetches it with
 * FetchUrlToMemory only while its count is 0. The high-resolution address comes from
 * HighResolutionPictureAddress.
 */
#include "launcher/ui/network_pic_fetch.h"

#include "net/https_get.h"
#include "settings/settings_file.h"

namespace {

// A picture larger than this is refused (the byte count is 32 bits wide).
constexpr size_t kMaxPictureBytes = 64 * 1024 * 1024;

}  // namespace

std::string HighResolutionPictureAddress(std::string_view address) {
  std::string result(address);
  // Only the first match changes, so "a.png/b.png" becomes "a2.png/b.png".
  size_t at = result.find(".png");
  if (at != std::string::npos)
    result.replace(at, 4, "2.png");
  return result;
}

bool FetchUrlToMemory(const std::string& url, PictureBytes* buffer) {
  if (buffer->data.size() > kMaxPictureBytes)
    return false;
  // The body limit is the room left under kMaxPictureBytes, and the check above keeps this
  // subtraction from wrapping.
  net::GetResult got =
      net::HttpsGet(url, net::TlsSettings{settings::CaFile()},
                    {.max_body_size = kMaxPictureBytes - buffer->data.size(),
                     .connect_timeout_seconds = kPictureConnectTimeoutSeconds,
                     .time_limit_ms = kPictureTransferTimeoutSeconds * 1000});
  // A broken transfer keeps nothing, so a later load may try again.
  if (got.code != CURLE_OK)
    return false;
  buffer->data.insert(buffer->data.end(), got.body.begin(), got.body.end());
  buffer->count += static_cast<uint32_t>(got.body.size());
  return true;
}

const PictureBytes* NetworkPictureCache::BytesForScale(int scale) {
  const std::string address = address_;
  PictureBytes* source = nullptr;
  if (scale <= 100) {
    // An empty body counts as a success but leaves count at 0. The next call then fetches again,
    // and this call returns null below.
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

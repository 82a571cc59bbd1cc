#ifndef LAUNCHER_UI_NETWORK_PIC_FETCH_H_
#define LAUNCHER_UI_NETWORK_PIC_FETCH_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bytes of one picture as received: a growable array and its byte count.
// A count above 0 marks the buffer as filled.
struct PictureBytes {
  std::vector<uint8_t> data;
  uint32_t count = 0;
};

// The high-resolution address of a picture: the first ".png" (exact case)
// becomes "2.png"; an address without it stays as it is.
std::string HighResolutionPictureAddress(std::string_view address);

// Appends the body of one GET of `url` (UTF-8) to `buffer`, on the calling
// thread. Any HTTP status counts as a body (an error page then fails to
// decode); redirects are not followed; TLS is verified against the system
// store and the [common] ca_file setting. A connection not made within
// kPictureConnectTimeoutSeconds, or a transfer longer than
// kPictureTransferTimeoutSeconds, fails, so a dead server holds the window
// only briefly. True when the transfer succeeded; on failure the buffer is
// left as it was.
inline constexpr long kPictureConnectTimeoutSeconds = 3;
inline constexpr long kPictureTransferTimeoutSeconds = 5;
bool FetchUrlToMemory(const std::string& url, PictureBytes* buffer);

// The two pictures of an address: the standard one for scales up to 100 and
// the high-resolution one above. Each is fetched the first time it is asked
// for and kept; a filled buffer is never fetched again.
class NetworkPictureCache {
 public:
  NetworkPictureCache() = default;
  NetworkPictureCache(const NetworkPictureCache&) = delete;
  NetworkPictureCache& operator=(const NetworkPictureCache&) = delete;

  void set_address(std::string address) { address_ = std::move(address); }
  const std::string& address() const { return address_; }

  // The bytes to decode at `scale` (fetching them when not yet kept), or
  // null when the fetch failed or gave no bytes.
  const PictureBytes* BytesForScale(int scale);

 private:
  std::string address_;
  PictureBytes standard_;
  PictureBytes high_resolution_;
};

#endif  // LAUNCHER_UI_NETWORK_PIC_FETCH_H_

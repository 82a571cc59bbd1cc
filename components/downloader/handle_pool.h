#ifndef COMPONENTS_DOWNLOADER_HANDLE_POOL_H_
#define COMPONENTS_DOWNLOADER_HANDLE_POOL_H_

#include <curl/curl.h>

#include <utility>
#include <vector>

namespace cv_paxkit {

// Transfer handles kept for later attempts, each with the receive buffer it
// was set up with: a new handle and buffer for every small file would cost
// more than fetching it. Every attempt sets all options it relies on.
class HandlePool {
 public:
  HandlePool() = default;
  ~HandlePool();
  HandlePool(const HandlePool&) = delete;
  HandlePool& operator=(const HandlePool&) = delete;

  // A handle whose receive buffer is `buffer_size` bytes; null when libcurl
  // cannot make one.
  CURL* Take(long buffer_size);
  // Keeps `easy` (no longer in the multi handle) for a later Take.
  void Give(CURL* easy, long buffer_size);

 private:
  std::vector<std::pair<long, CURL*>> idle_;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_HANDLE_POOL_H_

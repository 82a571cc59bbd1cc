/*
 * Keeps libcurl easy handles for reuse, keyed by their receive buffer size. Take hands back an
 * idle handle of that size, or makes a new one set to the size. Give keeps a returned handle, and
 * the destructor cleans up all the handles still idle.
 */
#include "components/downloader/handle_pool.h"

namespace cv_paxkit {

namespace {

// Handles kept at most: a few per connection of a request.
constexpr size_t kMaxIdle = 64;

}  // namespace

HandlePool::~HandlePool() {
  for (auto& [size, easy] : idle_)
    curl_easy_cleanup(easy);
}

CURL* HandlePool::Take(long buffer_size) {
  // Searches from the newest end, so the most recently returned handle of a matching size is
  // reused first.
  for (size_t i = idle_.size(); i-- > 0;) {
    if (idle_[i].first == buffer_size) {
      CURL* easy = idle_[i].second;
      idle_.erase(idle_.begin() + static_cast<std::ptrdiff_t>(i));
      return easy;
    }
  }
  CURL* easy = curl_easy_init();
  if (easy)
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, buffer_size);
  return easy;
}

void HandlePool::Give(CURL* easy, long buffer_size) {
  // Past kMaxIdle handles, a returned handle is destroyed instead of kept.
  if (idle_.size() >= kMaxIdle) {
    curl_easy_cleanup(easy);
    return;
  }
  idle_.emplace_back(buffer_size, easy);
}

}  // namespace cv_paxkit

// Pictures decoded on worker threads ahead of their first use: a window
// names the pictures of its skins while its controls and its native window
// are still being made, and its first paint finds them decoded.

#ifndef SOUI_IMAGE_PREFETCH_H_
#define SOUI_IMAGE_PREFETCH_H_

#include <cairo.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "soui/render.h"

namespace SOUI {

class SImagePrefetcher {
 public:
  // `decoder` outlives the prefetcher; only its DecodeOffThread() runs on
  // the worker threads.
  explicit SImagePrefetcher(IImgDecoderFactory* decoder);
  SImagePrefetcher(const SImagePrefetcher&) = delete;
  SImagePrefetcher& operator=(const SImagePrefetcher&) = delete;
  // Drops the decodes not begun and waits for those under way.
  ~SImagePrefetcher();

  // Starts decoding `bytes` as `key`, unless `key` was started before.
  void Start(const std::string& key, std::string bytes);
  // Whether `key` was started and not yet taken.
  bool IsStarted(const std::string& key) const;
  // The surface decoded as `key` (owned by the caller), waiting for its
  // decode to end; null when `key` was not started or has no off-thread
  // decode. Each started key is taken once.
  cairo_surface_t* Take(const std::string& key);

 private:
  struct Job {
    std::string bytes;
    cairo_surface_t* surface = nullptr;
    bool done = false;
  };

  // A worker's loop: decodes queued jobs until there are none.
  void Work();

  IImgDecoderFactory* const decoder_;
  // Worker threads: a few, so that the larger pictures of a window decode
  // side by side while the UI thread goes on.
  const size_t max_workers_;
  mutable std::mutex lock_;
  std::condition_variable decoded_;
  // Guarded by `lock_`.
  std::map<std::string, Job> jobs_;
  std::deque<std::string> queue_;
  size_t idle_workers_ = 0;
  bool stopping_ = false;
  // Started on demand; joined by the destructor.
  std::vector<std::thread> workers_;
};

}  // namespace SOUI

#endif  // SOUI_IMAGE_PREFETCH_H_

#include "soui/image_prefetch.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/threading/thread_start.h"

namespace SOUI {

namespace {

size_t WorkerCount() {
  // One core stays with the UI thread.
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 3);
}

}  // namespace

SImagePrefetcher::SImagePrefetcher(IImgDecoderFactory* decoder)
    : decoder_(decoder), max_workers_(WorkerCount()) {}

SImagePrefetcher::~SImagePrefetcher() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    queue_.clear();
  }
  decoded_.notify_all();
  for (std::thread& worker : workers_)
    worker.join();
  for (auto& [key, job] : jobs_) {
    if (job.surface)
      cairo_surface_destroy(job.surface);
  }
}

void SImagePrefetcher::Start(const std::string& key, std::string bytes) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!decoder_ || stopping_ || jobs_.count(key))
      return;
    jobs_[key].bytes = std::move(bytes);
    queue_.push_back(key);
    if (idle_workers_ == 0 && workers_.size() < max_workers_) {
      try {
        workers_.push_back(base::StartThread(&SImagePrefetcher::Work, this));
      } catch (const std::system_error&) {
        // No thread to be had: without any worker the picture is left to
        // the UI thread's own decode at its first use.
        if (workers_.empty()) {
          queue_.pop_back();
          jobs_.erase(key);
        }
      }
      return;
    }
  }
  decoded_.notify_all();
}

bool SImagePrefetcher::IsStarted(const std::string& key) const {
  std::lock_guard<std::mutex> hold(lock_);
  return jobs_.count(key) != 0;
}

cairo_surface_t* SImagePrefetcher::Take(const std::string& key) {
  std::unique_lock<std::mutex> hold(lock_);
  auto it = jobs_.find(key);
  if (it == jobs_.end())
    return nullptr;
  decoded_.wait(hold, [&] { return it->second.done; });
  cairo_surface_t* surface = it->second.surface;
  jobs_.erase(it);
  return surface;
}

void SImagePrefetcher::Work() {
  pthread_setname_np(pthread_self(), "ImageDecode");
  std::unique_lock<std::mutex> hold(lock_);
  while (true) {
    ++idle_workers_;
    decoded_.wait(hold, [&] { return stopping_ || !queue_.empty(); });
    --idle_workers_;
    if (stopping_)
      return;
    const std::string key = std::move(queue_.front());
    queue_.pop_front();
    // The job stays in the map (and its bytes unchanged) until it is done:
    // only Take() removes it, and Take() waits for `done`.
    Job& job = jobs_.find(key)->second;
    hold.unlock();
    cairo_surface_t* surface =
        decoder_->DecodeOffThread(job.bytes.data(), job.bytes.size());
    hold.lock();
    job.surface = surface;
    job.done = true;
    job.bytes = std::string();
    decoded_.notify_all();
  }
}

}  // namespace SOUI

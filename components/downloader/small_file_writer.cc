/*
 * Worker threads take queued small files from a bounded deque and create each one whole on disk,
 * then push one outcome per file for the producer to take later. Write, the loop and TakeOutcomes
 * share one mutex. unreported_ counts files written but not yet taken, which lets WaitForOutcome
 * tell when no outcome can still come.
 */
#include "components/downloader/small_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/threading/thread_start.h"
#include "components/downloader/chunk_writer.h"
#include "components/downloader/own_file.h"

namespace cv_paxkit {

namespace {

// Files queued at most: the data of small files waits in memory.
constexpr size_t kMaxQueued = 256;

// Makes the file; empty, or why it could not be made (and then it is gone).
std::string MakeFile(const std::string& path, const std::string& data) {
  // O_TRUNC is used only when the name already exists, so an older and longer file loses its old
  // tail.
  int fd = OpenOwnFile(path, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0 && errno == EEXIST)
    fd = OpenOwnFile(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0)
    return "cannot create " + path + ": " + std::strerror(errno);
  int error = WriteAll(fd, data.data(), data.size());
  // A failed close can report a deferred write error; an error from the write itself takes
  // precedence.
  if (close(fd) != 0 && !error)
    error = errno;
  if (error) {
    unlink(path.c_str());
    return "cannot write " + path + ": " + std::strerror(error);
  }
  return std::string();
}

}  // namespace

SmallFileWriter::SmallFileWriter(size_t threads) {
  for (size_t i = 0; i < threads; ++i)
    threads_.push_back(base::StartThread(&SmallFileWriter::Loop, this));
}

SmallFileWriter::~SmallFileWriter() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    quit_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

void SmallFileWriter::Write(size_t index, std::string path, std::string data) {
  {
    std::unique_lock<std::mutex> hold(mutex_);
    // The caller blocks while kMaxQueued files wait, which bounds the memory held by queued data.
    room_.wait(hold, [this] { return tasks_.size() < kMaxQueued; });
    tasks_.push_back({index, std::move(path), std::move(data)});
    ++unreported_;
  }
  work_.notify_one();
}

std::vector<SmallFileWriter::Outcome> SmallFileWriter::TakeOutcomes() {
  std::vector<Outcome> taken;
  std::lock_guard<std::mutex> hold(mutex_);
  taken.swap(outcomes_);
  // Each taken outcome matches one earlier Write, so the count cannot drop below zero.
  unreported_ -= taken.size();
  return taken;
}

size_t SmallFileWriter::unreported() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return unreported_;
}

void SmallFileWriter::WaitForOutcome() {
  std::unique_lock<std::mutex> hold(mutex_);
  done_.wait(hold, [this] { return !outcomes_.empty() || unreported_ == 0; });
}

void SmallFileWriter::Loop() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    // Queued files are made even after quit: the data was verified.
    work_.wait(hold, [this] { return quit_ || !tasks_.empty(); });
    // The queue is empty here only when quit is set, so the destructor's join returns after every
    // queued file is made.
    if (tasks_.empty())
      return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    room_.notify_one();
    // The lock is released around the file work so that other threads can queue and take tasks
    // meanwhile.
    hold.unlock();
    std::string error = MakeFile(task.path, task.data);
    hold.lock();
    outcomes_.push_back({task.index, std::move(error)});
    done_.notify_all();
  }
}

}  // namespace cv_paxkit

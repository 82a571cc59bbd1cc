#ifndef COMPONENTS_DOWNLOADER_SMALL_FILE_WRITER_H_
#define COMPONENTS_DOWNLOADER_SMALL_FILE_WRITER_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cv_paxkit {

// Creates small files whole on threads of its own, so that the transfer
// thread goes on receiving while the file system makes them. The transfer
// thread collects the outcomes and reports each file once it is on disk.
class SmallFileWriter {
 public:
  struct Outcome {
    size_t index = 0;  // As given to Write.
    // Empty when the file was made; otherwise why not (the file is removed).
    std::string error;
  };

  explicit SmallFileWriter(size_t threads);
  // Finishes the files still queued, then ends the threads.
  ~SmallFileWriter();
  SmallFileWriter(const SmallFileWriter&) = delete;
  SmallFileWriter& operator=(const SmallFileWriter&) = delete;

  // Makes the file at `path` (its folder exists) with `data`, replacing a
  // file of that name. Waits while many files are queued.
  void Write(size_t index, std::string path, std::string data);
  // The outcomes of the files made since the last call.
  std::vector<Outcome> TakeOutcomes();
  // Files given to Write whose outcome has not been taken.
  size_t unreported() const;
  // Waits until an outcome is there to take, unless none can come.
  void WaitForOutcome();

 private:
  struct Task {
    size_t index;
    std::string path;
    std::string data;
  };

  void Loop();

  mutable std::mutex mutex_;
  std::condition_variable work_;  // A task arrived, or quit.
  std::condition_variable room_;  // A task was taken.
  std::condition_variable done_;  // An outcome arrived.
  std::deque<Task> tasks_;
  std::vector<Outcome> outcomes_;
  size_t unreported_ = 0;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_SMALL_FILE_WRITER_H_

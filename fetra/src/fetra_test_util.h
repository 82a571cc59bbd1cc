#ifndef FETRA_SRC_FETRA_TEST_UTIL_H_
#define FETRA_SRC_FETRA_TEST_UTIL_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "fetra/src/send_msg_to_server_delegate.h"
#include "tests/support/test_data.h"
#include "tests/support/test_server.h"

namespace fetra {

// The HTTPS server of the test process. All six hosts of the [fetra]
// settings point at it and its CA is the settings' ca_file; started on first
// use and kept for the whole process (the list bases are fixed per process).
suite_test::TestServer& FetraTestServer();
// Points the settings at the file FetraTestServer() wrote.
void UseFetraTestSettings();

// Records what a task would send.
class RecordingDelegate : public SendMsgToServerDelegate {
 public:
  struct Reply {
    char kind;         // 'P'rogress, 'O'utput, 'F'inish
    int32_t code = 0;  // speed_mb for progress
    std::u16string text;
    float progress = 0;
    float rest_time = 0;
    int64_t bytes = 0;
    int64_t size = 0;
  };

  RecordingDelegate();
  ~RecordingDelegate() override;

  void SendProgress(int32_t speed_mb,
                    float progress,
                    float rest_time,
                    int64_t bytes,
                    int64_t size) override;
  void SendOutput(int32_t code, const std::u16string& text) override;
  void SendFinish(int32_t code, const std::u16string& text) override;

  std::vector<Reply> replies() const;

 private:
  mutable std::mutex lock_;
  std::vector<Reply> replies_;
};

// Makes `delegate` the download state's delegate while it lives.
class ScopedDelegate {
 public:
  explicit ScopedDelegate(SendMsgToServerDelegate* delegate);
  ~ScopedDelegate();
};

// Runs with the process's current directory set to a fresh folder.
class ScopedCurrentDirectory {
 public:
  ScopedCurrentDirectory();
  ~ScopedCurrentDirectory();
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  suite_test::ScopedTempDir dir_;
  std::filesystem::path previous_;
};

}  // namespace fetra

#endif  // FETRA_SRC_FETRA_TEST_UTIL_H_

#ifndef CHILD_UNZIPFULL_UNZIP_PROCESS_THREAD_IMPL_H_
#define CHILD_UNZIPFULL_UNZIP_PROCESS_THREAD_IMPL_H_

#include <memory>

#include "fetra/src/content/child/child_thread_impl.h"
#include "fetra/src/content/common/worker_messages.h"

namespace unzip {

class UnZipFullBagTask;

// The unzip worker's child thread: starts an unpack task for each
// UnZipProcessMsg_StartUnZip.
class UnZipProcessThreadImpl : public content::ChildThreadImpl {
 public:
  UnZipProcessThreadImpl();
  UnZipProcessThreadImpl(const UnZipProcessThreadImpl&) = delete;
  UnZipProcessThreadImpl& operator=(const UnZipProcessThreadImpl&) = delete;

  void OnChannelError() override;
  // Destroys the current task first, which waits for its job.
  ~UnZipProcessThreadImpl() override;
  bool OnControlMessageReceived(const IPC::Message& msg) override;

 private:
  void OnStartUnZip(const UnZipParams& params);

  std::unique_ptr<UnZipFullBagTask> task_;
};

}  // namespace unzip

#endif  // CHILD_UNZIPFULL_UNZIP_PROCESS_THREAD_IMPL_H_

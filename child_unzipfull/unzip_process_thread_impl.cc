#include "child_unzipfull/unzip_process_thread_impl.h"

#include <utility>

#include "child_unzipfull/unzip_full_bag_task.h"

namespace unzip {

UnZipProcessThreadImpl::UnZipProcessThreadImpl() = default;

void UnZipProcessThreadImpl::OnChannelError() {
  content::ChildThreadImpl::OnChannelError();
}

UnZipProcessThreadImpl::~UnZipProcessThreadImpl() {
  task_.reset();
}

bool UnZipProcessThreadImpl::OnControlMessageReceived(const IPC::Message& msg) {
  if (msg.type() != UnZipProcessMsg_StartUnZip::ID)
    return false;
  UnZipParams params;
  if (UnZipProcessMsg_StartUnZip::Read(msg, &params))
    OnStartUnZip(params);
  return true;
}

void UnZipProcessThreadImpl::OnStartUnZip(const UnZipParams& params) {
  // The new task (and its job) starts before the previous one is
  // destroyed; that destruction waits for the previous job to end.
  auto task = std::make_unique<UnZipFullBagTask>(params);
  std::swap(task_, task);
}

}  // namespace unzip

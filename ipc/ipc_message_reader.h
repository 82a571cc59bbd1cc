// IPC::MessageReader: the framing of a channel's reading end. Bytes read
// from the pipe are appended; every complete message (20-byte header +
// payload_size + 16 * attachment_count bytes) is handed on in order; the
// rest is kept for the next read. Kept bytes plus new bytes beyond
// Channel::kMaximumMessageSize (128 MiB) are refused.
//
//   IPC::MessageReader reader;
//   auto status = reader.Append(buf, n, [&](const IPC::Message& m) {
//     return Dispatch(m);   // false stops at once (reader may be gone)
//   });
//   if (status == IPC::MessageReader::Status::kTooBig)
//     LOG(ERROR) << "IPC message is too big: " << reader.too_big_count();

#ifndef IPC_IPC_MESSAGE_READER_H_
#define IPC_IPC_MESSAGE_READER_H_

#include <cstddef>
#include <functional>
#include <string>

#include "ipc/ipc_message.h"

namespace IPC {

class MessageReader {
 public:
  enum class Status {
    kOk,       // all complete messages handed on; the rest kept
    kTooBig,   // the kept bytes were dropped; the channel must fail
    kStopped,  // |on_message| returned false; nothing else was touched
  };

  // Bytes kept at most for an incomplete message.
  static constexpr size_t kMaximumMessageSize = 0x8000000;

  MessageReader();
  ~MessageReader();

  Status Append(const char* data,
                size_t size,
                const std::function<bool(const Message&)>& on_message);

  // The count of bytes (kept + new) that made the last kTooBig.
  size_t too_big_count() const { return too_big_count_; }
  size_t kept_bytes() const { return buffer_.size(); }
  void Clear() { buffer_.clear(); }

 private:
  std::string buffer_;  // bytes of an incomplete message
  size_t too_big_count_ = 0;
};

}  // namespace IPC

#endif  // IPC_IPC_MESSAGE_READER_H_

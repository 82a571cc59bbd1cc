/*
 * Splits the pipe's byte stream into framed messages. Append checks the size cap, appends the new
 * bytes, hands on each complete message in order, then drops the consumed prefix.
 */
#include "ipc/ipc_message_reader.h"

namespace IPC {

MessageReader::MessageReader() = default;
MessageReader::~MessageReader() = default;

MessageReader::Status MessageReader::Append(
    const char* data,
    size_t size,
    const std::function<bool(const Message&)>& on_message) {
  const size_t count = buffer_.size() + size;
  if (count > kMaximumMessageSize) {
    too_big_count_ = count;
    buffer_.clear();
    return Status::kTooBig;
  }
  buffer_.append(data, size);

  size_t pos = 0;
  for (;;) {
    const char* start = buffer_.data() + pos;
    const char* end = buffer_.data() + buffer_.size();
    const uint64_t length = Message::MessageSize(start, end);
    // A header not yet complete (0) or a message longer than the bytes left ends the pass; e.g. 70
    // bytes holding one 60-byte message keep 10.
    if (length == 0 || length > static_cast<uint64_t>(end - start))
      break;
    Message message(start, static_cast<size_t>(length));
    pos += static_cast<size_t>(length);
    if (!on_message(message))
      return Status::kStopped;  // the owner may have destroyed us
  }
  buffer_.erase(0, pos);
  return Status::kOk;
}

}  // namespace IPC

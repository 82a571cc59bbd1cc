// The message catalogue of the launcher <-> worker channel, with typed
// writers and readers. Library `content_common`.
//
// Every message is a class derived from IPC::Message with:
//   ID        its message type ((class << 16) | number)
//   Param     its payload type (where it has one)
//   a constructor that builds the complete message, priority 2
//   static bool Read(const IPC::Message&, Param*)  (where it has a payload)
//
// Sending (the sender owns nothing afterwards):
//   FetraDownloadParams p;  p.routing_id = id;  p.root_path = ...;
//   host->Send(new FetraProcessMsg_StartDownLoad(p));       // control id
//   Send(new FetraProcessHostMsg_OutputInfo(routing_id, {0, u"phase"}));
//   Send(new UnZipProcessHostMsg_ProgressInfo(routing_id, 0.5f));
// Receiving, through DispatchWorkerMessage (below):
//   return content::DispatchWorkerMessage<FetraProcessHostMsg_ProgressInfo>(
//              msg, [this](const FetraProgressInfo& info) { ... }) ||
//          content::DispatchWorkerMessage<...>(msg, ...);
//
// Note: 0x00030020 is both FetraProcessMsg_StartDownLoad (launcher to
// QVFetra) and UnZipProcessHostMsg_FinishInfo (QVUnZip to launcher); a
// channel only ever carries one of them.

#ifndef FETRA_SRC_CONTENT_COMMON_WORKER_MESSAGES_H_
#define FETRA_SRC_CONTENT_COMMON_WORKER_MESSAGES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/pickle.h"
#include "ipc/ipc_message.h"

// Payload of FetraProcessMsg_StartDownLoad, fields in wire order.
struct FetraDownloadParams {
  int32_t routing_id = IPC::kNoRoutingId;  // listener id for the replies
  std::string root_path;                   // UTF-8 download directory
  std::string thread_num;   // one byte: 2 (full package) or 4 (patches)
  std::string name_filter;  // always empty
  std::vector<std::string> versions;  // pending patch versions
  int32_t download_type = 0;          // DownloadType: 5 full, 2 patches
  bool log_open = false;
  bool use_https = false;
  bool split_parts = false;
};

// Payload of UnZipProcessMsg_StartUnZip, fields in wire order.
struct UnZipParams {
  int32_t routing_id = IPC::kNoRoutingId;
  std::u16string source_dir;  // directory holding the archive
  std::u16string output_dir;  // extraction target, no trailing separator
};

// Payload of the output and finish replies of both workers.
struct FetraOutputInfo {
  int32_t code = 0;
  std::u16string text;
};

// The codes of FetraProcessHostMsg_OutputInfo.
enum FetraOutputCode : int32_t {
  // A status: "__DOWNLOAD_LOCAL_CHECK__", "__DOWNLOAD_REQUEST_START__" or
  // the path of a finished download.
  FETRA_OUTPUT_STATUS = 0,
  FETRA_OUTPUT_DOWNLOAD_FAILED = 1,
  // An error text for the player.
  FETRA_OUTPUT_ERROR = 2,
  // The version being downloaded.
  FETRA_OUTPUT_VERSION = 3,
};

// The codes of FetraProcessHostMsg_FinishInfo.
enum FetraFinishCode : int32_t {
  FETRA_FINISH_DONE = 0,         // the whole download is complete
  FETRA_FINISH_FAILED = 1,       // the download failed; text: the error
  FETRA_FINISH_FILE_DONE = 2,    // one file is complete; text: its path
  FETRA_FINISH_FILE_FAILED = 3,  // one file failed; text: the error
};

// The codes of UnZipProcessHostMsg_OutputInfo.
enum UnZipOutputCode : int32_t {
  UNZIP_OUTPUT_FAILED = 1,    // text: the message for the player
  UNZIP_OUTPUT_COMPLETE = 2,  // text: the archive's name without extension
};

// The code of UnZipProcessHostMsg_FinishInfo: an item's extraction starts
// (text: its name).
enum UnZipFinishCode : int32_t {
  UNZIP_FINISH_ITEM = 0,
};

// Payload of FetraProcessHostMsg_ProgressInfo (28 bytes on the wire).
struct FetraProgressInfo {
  int32_t speed_mb = 0;  // MB/s truncated; -1 while checking local files
  float progress = 0;    // 0..1
  float rest_time = 0;   // seconds left
  int64_t bytes = 0;     // bytes done
  int64_t size = 0;      // total bytes
};

namespace content {

// Field writers and readers of the payload types.
void WriteParam(base::Pickle* m, int32_t p);
void WriteParam(base::Pickle* m, bool p);
void WriteParam(base::Pickle* m, float p);
void WriteParam(base::Pickle* m, const FetraDownloadParams& p);
void WriteParam(base::Pickle* m, const UnZipParams& p);
void WriteParam(base::Pickle* m, const FetraOutputInfo& p);
void WriteParam(base::Pickle* m, const FetraProgressInfo& p);
bool ReadParam(base::PickleIterator* it, int32_t* p);
bool ReadParam(base::PickleIterator* it, bool* p);
bool ReadParam(base::PickleIterator* it, float* p);
bool ReadParam(base::PickleIterator* it, FetraDownloadParams* p);
bool ReadParam(base::PickleIterator* it, UnZipParams* p);
bool ReadParam(base::PickleIterator* it, FetraOutputInfo* p);
bool ReadParam(base::PickleIterator* it, FetraProgressInfo* p);

namespace internal {

// A message on kControlRoutingId with a payload.
template <uint32_t kType, typename P>
class ControlMessage : public IPC::Message {
 public:
  static constexpr uint32_t ID = kType;
  using Param = P;
  explicit ControlMessage(const P& p)
      : IPC::Message(IPC::kControlRoutingId, ID, PRIORITY_NORMAL) {
    WriteParam(this, p);
  }
  static bool Read(const IPC::Message& msg, P* p) {
    base::PickleIterator it(msg);
    return ReadParam(&it, p);
  }
};

// A message on kControlRoutingId without a payload.
template <uint32_t kType>
class EmptyControlMessage : public IPC::Message {
 public:
  static constexpr uint32_t ID = kType;
  EmptyControlMessage()
      : IPC::Message(IPC::kControlRoutingId, ID, PRIORITY_NORMAL) {}
};

// A message routed to a listener id, with a payload.
template <uint32_t kType, typename P>
class RoutedMessage : public IPC::Message {
 public:
  static constexpr uint32_t ID = kType;
  using Param = P;
  RoutedMessage(int32_t routing_id, const P& p)
      : IPC::Message(routing_id, ID, PRIORITY_NORMAL) {
    WriteParam(this, p);
  }
  static bool Read(const IPC::Message& msg, P* p) {
    base::PickleIterator it(msg);
    return ReadParam(&it, p);
  }
};

// A message routed to a listener id, without a payload.
template <uint32_t kType>
class EmptyRoutedMessage : public IPC::Message {
 public:
  static constexpr uint32_t ID = kType;
  explicit EmptyRoutedMessage(int32_t routing_id)
      : IPC::Message(routing_id, ID, PRIORITY_NORMAL) {}
};

}  // namespace internal

// Dispatches one message of class M: when `message` is of M's type, reads
// its payload and calls `handler` with it, or, for a payload that cannot be
// read, marks the message bad (the channel proxy then reports it) and does
// not call the handler. True when the message was of M's type.
template <typename M, typename Handler>
bool DispatchWorkerMessage(const IPC::Message& message, Handler&& handler) {
  if (message.type() != M::ID)
    return false;
  typename M::Param param{};
  if (!M::Read(message, &param)) {
    message.set_dispatch_error();
    return true;
  }
  std::invoke(std::forward<Handler>(handler), param);
  return true;
}

}  // namespace content

// launcher -> QVFetra, kControlRoutingId.
class FetraProcessMsg_StartDownLoad
    : public content::internal::ControlMessage<0x00030020,
                                               FetraDownloadParams> {
  using ControlMessage::ControlMessage;
};

// launcher -> QVFetra, the download task's id, no payload.
class FetraProcessMsg_StopDownload
    : public content::internal::EmptyRoutedMessage<0x00030022> {
  using EmptyRoutedMessage::EmptyRoutedMessage;
};

// QVFetra -> launcher, the download task's id.
class FetraProcessHostMsg_OutputInfo
    : public content::internal::RoutedMessage<0x00030028, FetraOutputInfo> {
  using RoutedMessage::RoutedMessage;
};
class FetraProcessHostMsg_FinishInfo
    : public content::internal::RoutedMessage<0x0003002C, FetraOutputInfo> {
  using RoutedMessage::RoutedMessage;
};
class FetraProcessHostMsg_ProgressInfo
    : public content::internal::RoutedMessage<0x0003002F, FetraProgressInfo> {
  using RoutedMessage::RoutedMessage;
};

// launcher -> QVUnZip, kControlRoutingId.
class UnZipProcessMsg_StartUnZip
    : public content::internal::ControlMessage<0x00030017, UnZipParams> {
  using ControlMessage::ControlMessage;
};

// QVUnZip -> launcher, the unzip host's id.
class UnZipProcessHostMsg_OutputInfo
    : public content::internal::RoutedMessage<0x0003001C, FetraOutputInfo> {
  using RoutedMessage::RoutedMessage;
};
class UnZipProcessHostMsg_FinishInfo
    : public content::internal::RoutedMessage<0x00030020, FetraOutputInfo> {
  using RoutedMessage::RoutedMessage;
};
// Payload: float progress (>= 1.0 means complete).
class UnZipProcessHostMsg_ProgressInfo
    : public content::internal::RoutedMessage<0x00030023, float> {
  using RoutedMessage::RoutedMessage;
};

// launcher -> worker, kControlRoutingId.
class ChildProcessMsg_Shutdown
    : public content::internal::EmptyControlMessage<0x00020015> {
  using EmptyControlMessage::EmptyControlMessage;
};
// Payload: bool backgrounded.
class ChildProcessMsg_SetProcessBackgrounded
    : public content::internal::ControlMessage<0x0002001F, bool> {
  using ControlMessage::ControlMessage;
};

// worker -> launcher, kControlRoutingId (no worker sends it).
class ChildProcessHostMsg_ShutdownRequest
    : public content::internal::EmptyControlMessage<0x00020024> {
  using EmptyControlMessage::EmptyControlMessage;
};

#endif  // FETRA_SRC_CONTENT_COMMON_WORKER_MESSAGES_H_

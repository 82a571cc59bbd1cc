/*
 * Connects the external download engine to the worker. Commands go to the engine instance bound on
 * first use, and the engine's JSON reports come back on its own threads to one callback object.
 * The callback parses each report, writes a diagnostic line and derives speed, progress and
 * remaining-time figures. It forwards them to the delegate in the shared download state while
 * holding that state's delegate-use lock, so a departing task waits for any reply in progress.
 * StartDownloadTask marks the state busy before sending a request, and clearing or cancelling
 * sends engine commands and resets the state.
 */
#include "fetra/src/fetra_downloader.h"

#include <iostream>
#include <limits>
#include <mutex>
#include <sstream>

#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "fetra/src/content/common/worker_messages.h"
#include "fetra/src/diagnostic_lines.h"
#include "fetra/src/fetra_download_state.h"
#include "fetra/src/json_values.h"
#include "fetra/src/send_msg_to_server_delegate.h"

namespace fetra {

// Null until the first command binds it, and it stays null for the whole process if the engine
// gives no instance.
CvPaxkitFetra::ICvPaxkitDownloadInterface* kFetraDownloadInst = nullptr;

const char kDownloadQueueClearCommand[] =
    "{\n        \"methodId\":\"downloadqueueclear\"\n    }";
const char kDownloadCancelCommand[] =
    "{\n        \"methodId\":\"downloadcancel\"\n    }";

namespace {

const char kInstMissing[] =
    "[FetraDownloadInst] error, kFetraDownloadInst is null";
// These report paths mark engine stages rather than files, and onFinish handles them before any
// per-file reply.
const char kLocalCheckMarker[] = "__DOWNLOAD_LOCAL_CHECK__";
const char kRequestStartMarker[] = "__DOWNLOAD_REQUEST_START__";
const char kEndMarker[] = "__DOWNLOAD_END__";

// Writes one diagnostic line (with its line end) at once.
void WriteLine(std::ostream& stream, const std::ostringstream& line) {
  WriteDiagnosticLine(stream, line.str(), LineTiming::kAtOnce);
}

// A line about one file or about progress, which may be held for a moment.
void WriteLineSoon(const std::string& line) {
  WriteDiagnosticLine(std::cout, line, LineTiming::kMayWait);
}

std::string StringMember(const nlohmann::ordered_json& report,
                         const std::string& key) {
  const nlohmann::ordered_json* value = FindMember(report, key);
  return value && value->is_string() ? value->get<std::string>()
                                     : std::string();
}

int64_t Int64Member(const nlohmann::ordered_json& report,
                    const std::string& key) {
  const nlohmann::ordered_json* value = FindMember(report, key);
  return value ? JsonToInt64(*value) : 0;
}

// Reports a text that does not parse as JSON.
void ReportUnreadable(const char* where, const char* json) {
  std::ostringstream line;
  line << "[FetraDownloadCallback] " << where
       << " cJSON_Parse failed: " << json;
  WriteLine(std::cerr, line);
  FetraDownloadState* state = FetraDownloadState::GetInstance();
  std::lock_guard<std::mutex> in_use(state->delegate_use_lock());
  SendMsgToServerDelegate* delegate = state->delegate;
  if (delegate) {
    delegate->SendOutput(FETRA_OUTPUT_ERROR,
                         base::UTF8ToUTF16(base::StringPrintf(
                             "%s cJSON_Parse error: %s", where, json)));
  }
}

int32_t ClampToInt32(double value) {
  // NaN compares unequal to itself and maps to 0; values at or beyond the int32 range saturate to
  // its bounds.
  if (!(value == value))
    return 0;
  if (value >= std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  if (value <= std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t SpeedInMegabytes(int32_t speed) {
  // Converts bytes per second to whole megabytes, truncated: 3145727 bytes/s gives 2.
  float megabytes = static_cast<float>(speed) / 1024.0f / 1024.0f;
  return static_cast<int32_t>(megabytes);
}

float SpeedCapFor(int32_t first_speed_mb) {
  // Whole-number division on purpose: the cap steps in units of 500 MB/s.
  // NOLINTNEXTLINE(bugprone-integer-division)
  return static_cast<float>(first_speed_mb / 500 + 500);
}

ProgressFigures ComputeProgressFigures(float p,
                                       int32_t speed,
                                       int64_t bytes,
                                       double cost,
                                       float cap) {
  ProgressFigures figures;
  figures.speed_mb = SpeedInMegabytes(speed);
  float rest = 0;
  // Above the cap the speed is clamped, and the remaining time comes from bytes per capped second.
  // For example, 600 MB/s over a cap of 500 gives divisor 524288000, and bytes 1048576000 at p 0.5
  // give t 2, u 2 and rest 2.
  if (static_cast<float>(figures.speed_mb) > cap) {
    figures.speed_mb = static_cast<int32_t>(cap);
    const int32_t divisor = figures.speed_mb * 1048576;
    // Without any progress there is nothing to scale; the fixed term below
    // still gives an estimate.
    if (p > 0 && divisor > 0) {
      // Whole seconds: the estimate is made in integer division.
      // NOLINTNEXTLINE(bugprone-integer-division)
      float t = static_cast<float>(bytes / static_cast<int64_t>(divisor));
      float u = t * (1 - p) / p;
      rest = (1 - p) * u / p;
    }
  } else if (p > 0) {
    float remaining = 1 - p;
    rest = static_cast<float>(static_cast<double>(remaining) * cost / p);
  }
  // A fixed term of up to 300, plus 1, is always added: p 0.5 with rest 10 gives 161, and p 0
  // gives 301.
  figures.rest = (1 - p) * 60 * 5 + 1 + rest;
  return figures;
}

LocalCheckFigures ComputeLocalCheckFigures(int64_t bytes, int64_t size) {
  LocalCheckFigures figures;
  // Nothing to check counts as checked.
  figures.fraction = size > 0 ? static_cast<double>(bytes) / size : 1.0;
  // Up to 600 when nothing is checked: 300 of 1200 bytes gives fraction 0.25 and rest 450, and
  // size 0 gives fraction 1 and rest 0.
  figures.rest = ClampToInt32((1.0 - figures.fraction) * 60.0 * 10.0);
  return figures;
}

// static
const FetraDownloadCallback* FetraDownloadCallback::Get() {
  // One shared listener object for the life of the process; FetraDownloadInst hands this same
  // address to the engine.
  static const FetraDownloadCallback callback;
  return &callback;
}

void FetraDownloadCallback::onProgress(const char* json) const {
  if (!json)
    json = "";
  nlohmann::ordered_json report = ParseJson(json);
  if (report.is_discarded()) {
    ReportUnreadable("onProgress", json);
    return;
  }
  const nlohmann::ordered_json* progress_value = FindMember(report, "progress");
  const nlohmann::ordered_json* speed_value = FindMember(report, "speed");
  const nlohmann::ordered_json* cost_value = FindMember(report, "cost");
  float p =
      progress_value ? static_cast<float>(JsonToDouble(*progress_value)) : 0.0f;
  int32_t speed = speed_value ? JsonToInt32(*speed_value) : 0;
  int64_t bytes = Int64Member(report, "bytes");
  int64_t size = Int64Member(report, "size");
  double cost = cost_value ? JsonToDouble(*cost_value) : 0.0;

  // Set by the first report of the process and kept for its life.
  static const float cap = SpeedCapFor(SpeedInMegabytes(speed));
  ProgressFigures figures = ComputeProgressFigures(p, speed, bytes, cost, cap);

  std::ostringstream line;
  line << "progress:" << p << " speed:" << figures.speed_mb
       << "MB/s restTime:" << figures.rest << " cost:" << cost
       << " bytes:" << bytes << " size:" << size;
  WriteLineSoon(line.str());

  FetraDownloadState* state = FetraDownloadState::GetInstance();
  // Held until the reply is sent, so DetachDelegate or Reset cannot finish while this callback
  // still uses the delegate it read.
  std::lock_guard<std::mutex> in_use(state->delegate_use_lock());
  SendMsgToServerDelegate* delegate = state->delegate;
  if (delegate)
    delegate->SendProgress(figures.speed_mb, p, figures.rest, bytes, size);
}

void FetraDownloadCallback::onFinish(const char* json, int reserved) const {
  if (!json)
    json = "";
  nlohmann::ordered_json report = ParseJson(json);
  if (report.is_discarded()) {
    ReportUnreadable("onFinish", json);
    return;
  }
  const std::string path = StringMember(report, "filepath");
  const std::string error = StringMember(report, "error");
  const nlohmann::ordered_json* finished_value = FindMember(report, "finished");
  const bool finished = finished_value && finished_value->is_boolean() &&
                        finished_value->get<bool>();
  const std::string via = StringMember(report, "via");
  const nlohmann::ordered_json* size_value = FindMember(report, "size");
  const nlohmann::ordered_json* bytes_value = FindMember(report, "bytes");

  FetraDownloadState* state = FetraDownloadState::GetInstance();
  std::lock_guard<std::mutex> in_use(state->delegate_use_lock());
  SendMsgToServerDelegate* delegate = state->delegate;

  // Stage markers only produce a status output and end the handling of the report.
  if (path == kLocalCheckMarker || path == kRequestStartMarker) {
    std::ostringstream line;
    line << "[FetraDownloadCallback] onFinish: " << path;
    WriteLine(std::cout, line);
    if (delegate)
      delegate->SendOutput(FETRA_OUTPUT_STATUS, base::UTF8ToUTF16(path));
    return;
  }

  // A report from the local check carries sizes and becomes a progress reply with speed -1;
  // handling then continues to the path checks below.
  if (via == "disk" && size_value && bytes_value && size_value->is_number() &&
      bytes_value->is_number()) {
    const int64_t size = JsonToInt64(*size_value);
    const int64_t bytes = JsonToInt64(*bytes_value);
    LocalCheckFigures figures = ComputeLocalCheckFigures(bytes, size);
    std::ostringstream line;
    line << "local file check progress:" << figures.fraction
         << "  restTime:" << figures.rest << " bytes:" << bytes
         << " size:" << size << "\n";
    WriteLineSoon(line.str());
    if (delegate) {
      delegate->SendProgress(-1, static_cast<float>(figures.fraction),
                             static_cast<float>(figures.rest), bytes, size);
    }
  }

  // The end marker sets done and sends the final outcome. If the report is neither finished nor
  // carries an error, nothing is sent and done stays as it was.
  if (path == kEndMarker) {
    if (finished) {
      std::ostringstream line;
      line << "[FetraDownloadCallback] onAllFinish ";
      WriteLine(std::cout, line);
      state->done = true;
      if (delegate)
        delegate->SendFinish(FETRA_FINISH_DONE, std::u16string());
    } else if (!error.empty()) {
      std::ostringstream line;
      line << "[FetraDownloadCallback] Failed needTaskNum:"
           << state->needTaskNum << " failed jsondata: " << error;
      WriteLine(std::cerr, line);
      state->done = true;
      if (delegate)
        delegate->SendFinish(FETRA_FINISH_FAILED, base::UTF8ToUTF16(error));
    }
    return;
  }

  if (error.empty()) {
    WriteLineSoon("[FetraDownloadCallback] onFinish: " + path);
    // Empty paths and paths starting with "__" are logged but not announced as finished files.
    if (delegate && !path.empty() && path.compare(0, 2, "__") != 0)
      delegate->SendFinish(FETRA_FINISH_FILE_DONE, base::UTF8ToUTF16(path));
  } else {
    std::ostringstream line;
    line << "[FetraDownloadCallback] onFinish Error: " << error
         << "  file:" << path;
    WriteLine(std::cerr, line);
    if (delegate)
      delegate->SendFinish(FETRA_FINISH_FILE_FAILED, base::UTF8ToUTF16(error));
  }
}

void FetraDownloadInst(const std::string& command) {
  static std::once_flag bind_once;
  std::call_once(bind_once, [] {
    // Runs once per process: if the engine gives no instance, later calls do not try again, and
    // each command only logs the missing instance.
    kFetraDownloadInst = CvPaxkitFetra::ICvPaxkitDownloadInterface::getDLInst();
    if (kFetraDownloadInst)
      kFetraDownloadInst->setDownloadListener(FetraDownloadCallback::Get());
  });
  if (kFetraDownloadInst) {
    kFetraDownloadInst->sendCommand(command.c_str());
    return;
  }
  std::ostringstream line;
  line << kInstMissing;
  WriteLine(std::cerr, line);
  SendMsgToServerDelegate* delegate =
      FetraDownloadState::GetInstance()->delegate;
  if (delegate)
    delegate->SendOutput(FETRA_OUTPUT_ERROR, base::UTF8ToUTF16(kInstMissing));
}

void StartDownloadTask(const std::string& request, int32_t count) {
  // An empty request or a zero count leaves the state untouched and sends nothing.
  if (count == 0 || request.empty())
    return;
  FetraDownloadState* state = FetraDownloadState::GetInstance();
  // Set before the request goes out, so callbacks from the engine see the download as running.
  state->needTaskNum = count;
  state->done = false;
  std::ostringstream line;
  line << "TaskJson: " << request << "\nTaskNum: " << count << "\n";
  WriteLine(std::cout, line);
  FetraDownloadInst(request);
  std::ostringstream end_line;
  end_line << "StartDownloadTask End " << count;
  WriteLine(std::cout, end_line);
}

void ClearDownloadTask() {
  FetraDownloadInst(kDownloadQueueClearCommand);
  FetraDownloadState* state = FetraDownloadState::GetInstance();
  // Reset clears the delegate and waits for any callback still replying through it, so no later
  // report reaches the stopping task.
  state->Reset();
  base::PlatformThread::Sleep(base::TimeDelta::FromMilliseconds(1));
  std::ostringstream line;
  line << "ClearDownloadTask" << (state->done ? 1 : 0);
  WriteLine(std::cout, line);
  // Cancelling follows the queue clear and resets the state once more.
  CancelDownloadTask();
}

void CancelDownloadTask() {
  FetraDownloadInst(kDownloadCancelCommand);
  FetraDownloadState::GetInstance()->Reset();
  base::PlatformThread::Sleep(base::TimeDelta::FromMilliseconds(1));
  std::ostringstream line;
  line << "CancelDownloadTask";
  WriteLine(std::cout, line);
}

}  // namespace fetra

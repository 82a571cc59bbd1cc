/*
 * Performs one in-memory GET with libcurl. A write callback appends the body and enforces the size
 * limit, and the progress callback polls an optional stop flag. Zero limits leave libcurl's
 * defaults, and the HTTP status is read after every transfer that starts.
 */
#include "net/https_get.h"

#include <new>

#include "net/curl_init.h"

namespace net {

namespace {

struct Sink {
  GetResult* result;
  size_t max_body_size;
};

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  GetResult* result = sink->result;
  const size_t block = size * count;
  // Compares against the remaining room, so the check cannot overflow. With a limit of 5 and a
  // 6-byte block, 6 > 5 - 0, so the body stays empty; with the default limit of 0, any data fails.
  if (block > sink->max_body_size - result->body.size()) {
    result->too_large = true;
    return 0;  // ends the transfer as a failure
  }
  try {
    result->body.append(data, block);
  } catch (const std::bad_alloc&) {
    result->out_of_memory = true;
    return 0;
  }
  return block;
}

// Called by libcurl while the transfer runs, also when no data moves (about
// once a second then).
int CheckStop(void* user,
              curl_off_t /*dltotal*/,
              curl_off_t /*dlnow*/,
              curl_off_t /*ultotal*/,
              curl_off_t /*ulnow*/) {
  const auto* stop = static_cast<const std::atomic<bool>*>(user);
  return stop->load() ? 1 : 0;  // non-zero ends the transfer
}

}  // namespace

GetResult HttpsGet(const std::string& url,
                   const TlsSettings& tls,
                   const GetLimits& limits) {
  InitCurlOnce();
  GetResult result;
  // Checked before a handle is made, so a stop flag that is already set costs no connection.
  if (limits.stop && limits.stop->load()) {
    result.code = CURLE_ABORTED_BY_CALLBACK;
    return result;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.code = CURLE_FAILED_INIT;
    return result;
  }
  Sink sink{&result, limits.max_body_size};
  ApplyTlsPolicy(curl, url, tls, Redirects::kNotFollowed);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // Stops libcurl from using signals for its timeouts, since transfers run on several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (limits.connect_timeout_seconds > 0)
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     limits.connect_timeout_seconds);
  if (limits.time_limit_ms > 0)
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.time_limit_ms);
  if (limits.stall_seconds > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stall_seconds);
  }
  if (limits.stop) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckStop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, limits.stop);
    // libcurl calls no progress callback until NOPROGRESS is cleared, so without this CheckStop
    // would never run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  result.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  curl_easy_cleanup(curl);
  return result;
}

}  // namespace net

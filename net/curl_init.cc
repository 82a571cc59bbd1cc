/*
 * Runs libcurl's global initialisation once per process and remembers whether it succeeded.
 */
#include "net/curl_init.h"

#include <curl/curl.h>

#include <mutex>

namespace net {

bool InitCurlOnce() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once,
                 [] { ready = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
  return ready;
}

}  // namespace net

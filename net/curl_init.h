#ifndef NET_CURL_INIT_H_
#define NET_CURL_INIT_H_

namespace net {

// Initialises libcurl once for the whole process, the one place that does;
// it stays initialised (other threads transfer too) and its own exit
// clean-up is registered then, so exit hooks registered after the first
// call run before it. Returns whether libcurl is ready. Safe to call from
// any thread.
bool InitCurlOnce();

}  // namespace net

#endif  // NET_CURL_INIT_H_

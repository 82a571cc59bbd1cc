#ifndef NET_CURL_INIT_H_
#define NET_CURL_INIT_H_

namespace net {

// Initialises libcurl once for the whole process; it stays initialised
// (other threads transfer too). Safe to call from any thread.
void InitCurlOnce();

}  // namespace net

#endif  // NET_CURL_INIT_H_

#ifndef NET_PEER_CERTIFICATE_H_
#define NET_PEER_CERTIFICATE_H_

#include <curl/curl.h>

#include <string>

#include "net/tls_policy.h"

namespace net {

struct PeerCertificate {
  CURLcode code = CURLE_OK;
  // The server's own certificate (PEM) once it passed verification; empty
  // otherwise.
  std::string pem;
};

// Shakes hands with the server of the https address `url` under the TLS
// policy and sends nothing over the connection. Gives up after
// `timeout_seconds`. Blocks the calling thread.
PeerCertificate FetchPeerCertificate(const std::string& url,
                                     const TlsSettings& tls,
                                     long timeout_seconds);

}  // namespace net

#endif  // NET_PEER_CERTIFICATE_H_

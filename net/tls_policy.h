#ifndef NET_TLS_POLICY_H_
#define NET_TLS_POLICY_H_

#include <curl/curl.h>

#include <string>

namespace net {

// What a transfer trusts. The programs' transfers trust
// TlsSettings{settings::CaFile()}.
struct TlsSettings {
  // The certificate authority bundle to verify peers against; empty means
  // the system's bundle.
  std::string ca_file;
};

enum class Redirects {
  // A redirect answer is the result.
  kNotFollowed,
  // Up to 5 redirects are followed.
  kFollowed,
};

// The one place where a transfer's address and trust are set up: `curl`
// fetches `url`, over http or https only; peers and host names are always
// verified, against `tls.ca_file` when it is given; a transfer that starts
// on https is never redirected to plain http.
void ApplyTlsPolicy(CURL* curl,
                    const std::string& url,
                    const TlsSettings& tls,
                    Redirects redirects);

}  // namespace net

#endif  // NET_TLS_POLICY_H_

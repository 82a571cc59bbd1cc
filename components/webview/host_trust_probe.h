#ifndef COMPONENTS_WEBVIEW_HOST_TRUST_PROBE_H_
#define COMPONENTS_WEBVIEW_HOST_TRUST_PROBE_H_

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/tls_policy.h"

namespace webview {

// Before the first page load from an https host, shakes hands with the
// host once itself, through the programs' HTTPS layer and under their TLS
// policy. A certificate the authority file vouches for is then allowed in
// the engine's context before the engine meets it, so no load from that host —
// the page, its scripts and pictures, a second view asking at the same moment —
// fails on it. The engine, left to find the error itself, reports it for one
// load and may leave another load of the same host waiting for good.
// UI thread only; lives as long as the library.
class HostTrustProbe {
 public:
  // `tls` is the trust of every transfer of the programs; its authority
  // file is what the probe vouches for.
  HostTrustProbe(WebKitWebContext* context, net::TlsSettings tls);
  HostTrustProbe(const HostTrustProbe&) = delete;
  HostTrustProbe& operator=(const HostTrustProbe&) = delete;

  // Runs `done` once the host of `url` is settled: at once for other
  // schemes, for a host settled before and when there is no authority
  // file; otherwise after one handshake (a few seconds at most, whatever
  // its outcome).
  void Prepare(const std::string& url, std::function<void()> done);
  // Runs `done` once the hosts of all `urls` are settled, side by side.
  void Prepare(const std::vector<std::string>& urls,
               std::function<void()> done);

 private:
  struct Handshake;

  // Back on the thread of Prepare: settles the host of the Handshake at
  // `data` (owned).
  static gboolean OnHandshakeDone(gpointer data);
  void Settle(const Handshake& handshake);

  WebKitWebContext* const context_;
  const net::TlsSettings tls_;
  std::set<std::string> settled_hosts_;
  // Loads waiting for a handshake in flight, by host.
  std::map<std::string, std::vector<std::function<void()>>> waiting_;
};

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_HOST_TRUST_PROBE_H_

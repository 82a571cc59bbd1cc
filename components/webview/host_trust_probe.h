#ifndef COMPONENTS_WEBVIEW_HOST_TRUST_PROBE_H_
#define COMPONENTS_WEBVIEW_HOST_TRUST_PROBE_H_

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace webview {

class TlsTrust;

// Before the first page load from an https host, shakes hands with the
// host once itself. A certificate the system does not trust but the
// authority file vouches for is then allowed in the engine's context
// before the engine meets it, so no load from that host — the page, its
// scripts and pictures, a second view asking at the same moment — fails
// on it. The engine, left to find the error itself, reports it for one
// load and may leave another load of the same host waiting for good.
// UI thread only; lives as long as the library.
class HostTrustProbe {
 public:
  HostTrustProbe(WebKitWebContext* context, TlsTrust* trust);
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

  static void OnClientEvent(GSocketClient* client,
                            GSocketClientEvent event,
                            GSocketConnectable* connectable,
                            GIOStream* connection,
                            Handshake* handshake);
  static gboolean OnAcceptCertificate(GTlsConnection* connection,
                                      GTlsCertificate* certificate,
                                      GTlsCertificateFlags errors,
                                      Handshake* handshake);
  static void OnConnected(GObject* client, GAsyncResult* result, gpointer data);
  void Settle(const Handshake& handshake);

  WebKitWebContext* const context_;
  TlsTrust* const trust_;
  std::set<std::string> settled_hosts_;
  // Loads waiting for a handshake in flight, by host.
  std::map<std::string, std::vector<std::function<void()>>> waiting_;
};

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_HOST_TRUST_PROBE_H_

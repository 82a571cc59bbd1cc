#include "components/webview/host_trust_probe.h"

#include <memory>
#include <utility>

#include "base/threading/thread_start.h"
#include "net/peer_certificate.h"

namespace webview {

namespace {

// Seconds a handshake may take before the load goes ahead without it.
constexpr long kHandshakeTimeoutSeconds = 5;

}  // namespace

struct HostTrustProbe::Handshake {
  HostTrustProbe* probe = nullptr;
  std::string host;
  // What the handshake under the settings' trust learned of the host.
  net::PeerCertificate peer;
};

HostTrustProbe::HostTrustProbe(WebKitWebContext* context, net::TlsSettings tls)
    : context_(context), tls_(std::move(tls)) {}

void HostTrustProbe::Prepare(const std::string& url,
                             std::function<void()> done) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  const bool https = uri && g_uri_get_scheme(uri) &&
                     g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 &&
                     g_uri_get_host(uri);
  const std::string host = https ? g_uri_get_host(uri) : std::string();
  if (uri)
    g_uri_unref(uri);
  if (!https || tls_.ca_file.empty() || settled_hosts_.count(host)) {
    done();
    return;
  }
  std::vector<std::function<void()>>& waiting = waiting_[host];
  waiting.push_back(std::move(done));
  if (waiting.size() > 1)
    return;  // A handshake with this host is on its way.

  auto handshake = std::make_unique<Handshake>();
  handshake->probe = this;
  handshake->host = host;
  // The handshake blocks, so it runs on a thread of its own and reports
  // back to this thread's main context.
  GMainContext* home = g_main_context_ref_thread_default();
  base::StartThread([handshake = std::move(handshake), url, tls = tls_,
                     home]() mutable {
    handshake->peer =
        net::FetchPeerCertificate(url, tls, kHandshakeTimeoutSeconds);
    GSource* back = g_idle_source_new();
    g_source_set_callback(back, &OnHandshakeDone, handshake.release(), nullptr);
    g_source_attach(back, home);
    g_source_unref(back);
    g_main_context_unref(home);
  }).detach();
}

void HostTrustProbe::Prepare(const std::vector<std::string>& urls,
                             std::function<void()> done) {
  auto remaining = std::make_shared<size_t>(urls.size() + 1);
  auto shared_done = std::make_shared<std::function<void()>>(std::move(done));
  auto one_settled = [remaining, shared_done] {
    if (--*remaining == 0)
      (*shared_done)();
  };
  for (const std::string& url : urls)
    Prepare(url, one_settled);
  one_settled();
}

// static
gboolean HostTrustProbe::OnHandshakeDone(gpointer data) {
  std::unique_ptr<Handshake> handshake(static_cast<Handshake*>(data));
  handshake->probe->Settle(*handshake);
  return G_SOURCE_REMOVE;
}

void HostTrustProbe::Settle(const Handshake& handshake) {
  // Verified against the authority file: the engine takes this certificate
  // for this host. A host that failed that check is left to the system's
  // trust.
  if (handshake.peer.code == CURLE_OK && !handshake.peer.pem.empty()) {
    GTlsCertificate* certificate =
        g_tls_certificate_new_from_pem(handshake.peer.pem.c_str(), -1, nullptr);
    if (certificate) {
      webkit_web_context_allow_tls_certificate_for_host(context_, certificate,
                                                        handshake.host.c_str());
      g_object_unref(certificate);
    }
  }
  settled_hosts_.insert(handshake.host);
  std::vector<std::function<void()>> waiting =
      std::move(waiting_[handshake.host]);
  waiting_.erase(handshake.host);
  for (std::function<void()>& done : waiting)
    done();
}

}  // namespace webview

#include "components/webview/host_trust_probe.h"

#include <memory>
#include <utility>

#include "components/webview/tls_trust.h"

namespace webview {

namespace {

// Seconds a handshake may take before the load goes ahead without it.
constexpr guint kHandshakeTimeoutSeconds = 5;

}  // namespace

struct HostTrustProbe::Handshake {
  HostTrustProbe* probe = nullptr;
  std::string host;
  // What the system's trust made of the host's certificate, when it did
  // not trust it.
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags errors = static_cast<GTlsCertificateFlags>(0);

  ~Handshake() {
    if (certificate)
      g_object_unref(certificate);
  }
};

HostTrustProbe::HostTrustProbe(WebKitWebContext* context, TlsTrust* trust)
    : context_(context), trust_(trust) {}

void HostTrustProbe::Prepare(const std::string& url,
                             std::function<void()> done) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  const bool https = uri && g_uri_get_scheme(uri) &&
                     g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 &&
                     g_uri_get_host(uri);
  const std::string host = https ? g_uri_get_host(uri) : std::string();
  if (uri)
    g_uri_unref(uri);
  if (!https || !trust_->has_authority_file() || settled_hosts_.count(host)) {
    done();
    return;
  }
  std::vector<std::function<void()>>& waiting = waiting_[host];
  waiting.push_back(std::move(done));
  if (waiting.size() > 1)
    return;  // A handshake with this host is on its way.

  auto* handshake = new Handshake;
  handshake->probe = this;
  handshake->host = host;
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_tls(client, TRUE);
  g_socket_client_set_timeout(client, kHandshakeTimeoutSeconds);
  g_signal_connect(client, "event", G_CALLBACK(&OnClientEvent), handshake);
  g_socket_client_connect_to_uri_async(client, url.c_str(), 443, nullptr,
                                       &OnConnected, handshake);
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
void HostTrustProbe::OnClientEvent(GSocketClient* client,
                                   GSocketClientEvent event,
                                   GSocketConnectable* connectable,
                                   GIOStream* connection,
                                   Handshake* handshake) {
  if (event == G_SOCKET_CLIENT_TLS_HANDSHAKING &&
      G_IS_TLS_CONNECTION(connection)) {
    g_signal_connect(connection, "accept-certificate",
                     G_CALLBACK(&OnAcceptCertificate), handshake);
  }
}

// static
gboolean HostTrustProbe::OnAcceptCertificate(GTlsConnection* connection,
                                             GTlsCertificate* certificate,
                                             GTlsCertificateFlags errors,
                                             Handshake* handshake) {
  if (handshake->certificate)
    g_object_unref(handshake->certificate);
  handshake->certificate = G_TLS_CERTIFICATE(g_object_ref(certificate));
  handshake->errors = errors;
  // The handshake has told what it had to; nothing is sent over it.
  return FALSE;
}

// static
void HostTrustProbe::OnConnected(GObject* client,
                                 GAsyncResult* result,
                                 gpointer data) {
  auto* handshake = static_cast<Handshake*>(data);
  GSocketConnection* connection = g_socket_client_connect_to_uri_finish(
      G_SOCKET_CLIENT(client), result, nullptr);
  if (connection) {
    // The system trusts the host: the engine needs nothing from us.
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    g_object_unref(connection);
  }
  g_signal_handlers_disconnect_by_data(client, handshake);
  g_object_unref(client);
  handshake->probe->Settle(*handshake);
  delete handshake;
}

void HostTrustProbe::Settle(const Handshake& handshake) {
  if (handshake.certificate &&
      trust_->Accepts(handshake.certificate, handshake.errors,
                      handshake.host)) {
    webkit_web_context_allow_tls_certificate_for_host(
        context_, handshake.certificate, handshake.host.c_str());
  }
  settled_hosts_.insert(handshake.host);
  std::vector<std::function<void()>> waiting =
      std::move(waiting_[handshake.host]);
  waiting_.erase(handshake.host);
  for (std::function<void()>& done : waiting)
    done();
}

}  // namespace webview

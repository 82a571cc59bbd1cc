/*
 * Holds the library's single process-wide state and starts the engine on the first Init call. Init
 * checks the settings record, brings up GTK, and creates an ephemeral WebKit context shared by
 * every view. It then builds the TLS trust and the host trust probe from the configured authority
 * file and registers the "res" scheme, whose requests go to the embedder's handler. Views live in
 * an id-keyed table that CreateView, DestroyView and Find use.
 */
#include "components/webview/library.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "components/webview/web_view.h"
#include "settings/settings_file.h"

namespace webview {

bool IsValidSettingsRecord(const void* settings) {
  if (!settings)
    return false;
  const auto* bytes = static_cast<const unsigned char*>(settings);
  uint32_t version = 0;
  // The version is read as 32 bits and the config as a pointer-sized value through memcpy, so the
  // record needs no particular alignment.
  std::memcpy(&version, bytes + MB_SETTINGS_VERSION_OFFSET, sizeof(version));
  if (version != MB_INTERFACE_VERSION)
    return false;
  const char* config = nullptr;
  std::memcpy(&config, bytes + MB_SETTINGS_CONFIG_OFFSET, sizeof(config));
  if (!config)
    return false;
  // Parsing without exceptions marks bad text as discarded; valid JSON that is not an object, such
  // as "[]", is rejected as well.
  nlohmann::json parsed = nlohmann::json::parse(config, nullptr, false);
  return !parsed.is_discarded() && parsed.is_object();
}

Library::Library() = default;

// static
Library* Library::Get() {
  // Never deleted, since the destructor is deleted; the `this` given to the scheme registration
  // therefore stays valid for the process's life.
  static Library* library = new Library;
  return library;
}

bool Library::Init(const void* settings) {
  // Only the first call does the work: a failed first call keeps failing, and a successful one
  // keeps answering true.
  if (init_tried_)
    return initialized();
  init_tried_ = true;
  if (!IsValidSettingsRecord(settings)) {
    g_warning("web view: the settings record is not of interface %d",
              MB_INTERFACE_VERSION);
    return false;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    g_warning("web view: no window system");
    return false;
  }
  tls_trust_ = std::make_unique<TlsTrust>(settings::CaFile());
  // Pages keep no cookies, caches or storage on disk between runs.
  context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context_,
                                     WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  host_trust_probe_ = std::make_unique<HostTrustProbe>(
      context_, net::TlsSettings{settings::CaFile()});
  settings_host_urls_ = SettingsHostUrls();
  if (tls_trust_->has_authority_file()) {
    // Handshakes start now; the first load waits for those still going.
    host_trust_probe_->Prepare(settings_host_urls_, [] {});
  }
  webkit_web_context_register_uri_scheme(context_, "res", &OnResRequest, this,
                                         nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context_), "res");
  return true;
}

mbWebView Library::CreateView() {
  if (!initialized())
    return 0;
  // Ids start at 1 and only grow, so 0 stays "no view" and a destroyed id is not handed out again.
  mbWebView id = next_id_++;
  views_[id] = std::make_unique<WebView>(this, id, context_);
  return id;
}

void Library::DestroyView(mbWebView id) {
  auto it = views_.find(id);
  if (it == views_.end())
    return;
  // Out of the table first, so calls made while it goes find nothing.
  std::unique_ptr<WebView> view = std::move(it->second);
  views_.erase(it);
  view.reset();
}

bool Library::IsSettingsHostUrl(const std::string& url) const {
  const std::string host_url = HostUrlOf(url);
  return !host_url.empty() &&
         std::find(settings_host_urls_.begin(), settings_host_urls_.end(),
                   host_url) != settings_host_urls_.end();
}

WebView* Library::Find(mbWebView id) {
  auto it = views_.find(id);
  return it == views_.end() ? nullptr : it->second.get();
}

void Library::SetResHandler(mbResHandler handler, void* param) {
  res_handler_ = handler;
  res_param_ = param;
}

// static
void Library::OnResRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<Library*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const void* bytes = nullptr;
  size_t size = 0;
  const char* mime_type = nullptr;
  // A handler that answers true with null bytes and a nonzero size is treated as not found; null
  // bytes with size 0 serve an empty body.
  if (!self->res_handler_ ||
      !self->res_handler_(self->res_param_, uri, &bytes, &size, &mime_type) ||
      (!bytes && size > 0)) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                "no resource for %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes are copied here, so the handler's buffer may change once this call returns.
  GBytes* copy = g_bytes_new(bytes, size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(copy);
  webkit_uri_scheme_request_finish(
      request, stream, static_cast<gint64>(size),
      mime_type && *mime_type ? mime_type : "application/octet-stream");
  g_object_unref(stream);
  g_bytes_unref(copy);
}

}  // namespace webview

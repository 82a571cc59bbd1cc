/*
 * Opens an http or https address with the desktop's default handler through GIO, after checking
 * the scheme without regard to case and checking the address's syntax; false for other addresses
 * or when the launch fails.
 */
#include "platform/shell_open.h"

#include <gio/gio.h>

#include <string>

#include "base/strings/string_util.h"

namespace platform {

bool ShellOpenWebAddress(std::string_view address) {
  const std::string text(address);
  char* scheme = g_uri_parse_scheme(text.c_str());
  const bool web =
      scheme && (base::EqualsCaseInsensitiveASCII(scheme, "http") ||
                 base::EqualsCaseInsensitiveASCII(scheme, "https"));
  g_free(scheme);
  if (!web || !g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr))
    return false;
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
    g_clear_error(&error);
    return false;
  }
  return true;
}

}  // namespace platform

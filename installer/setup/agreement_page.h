// The licence agreement's addresses and the "res" pages it is made of.

#ifndef INSTALLER_SETUP_AGREEMENT_PAGE_H_
#define INSTALLER_SETUP_AGREEMENT_PAGE_H_

#include <stddef.h>

#include <string>
#include <string_view>

namespace installer {

// The agreement page's resource name: "IDR_OEMPG_" + the language tag with
// '-' replaced by '_' and upper-cased + ".HTML" when setup carries that
// RT_HTML resource, else "IDR_OEMPG_EN.HTML".
std::string AgreementPageName(std::string_view language_tag);

// "res://<exe path>/#23/<page name>" for setup's own executable and the
// language "zh-cn", with the characters that do not travel in an address
// escaped; empty when the executable's path cannot be obtained.
std::string LocalAgreementAddress();

// The online agreement: "https://" + [setup] eulaHost + "/qv_eula2024-7.html".
std::string OnlineAgreementAddress();

// Escapes the characters of `address` that an address cannot carry as
// they are: controls, space, '"', '#', '%' not starting an escape, '<',
// '>', '[', '\', ']', '^', '`', '{', '|', '}' and every non-ASCII byte.
std::string EscapeUnsafe(std::string_view address);

// A page of the "res" scheme from setup's own resources:
//   res://<module>/#23/<name>  or  res://<module>/<name>
// where <module> is setup's executable, by its full path or its file name,
// and the type is RT_HTML (23) unless another "#<type>" is given. False
// when the address names another module or the resource does not exist.
struct ResPage {
  const void* data = nullptr;
  size_t size = 0;
  const char* mime_type = nullptr;
};
bool LoadResPage(std::string_view url, ResPage* page);

}  // namespace installer

#endif  // INSTALLER_SETUP_AGREEMENT_PAGE_H_

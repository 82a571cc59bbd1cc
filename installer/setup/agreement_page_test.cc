#include "installer/setup/agreement_page.h"

#include <gtest/gtest.h>

#include <string>

#include "base/files/file_path.h"
#include "base/path_service.h"

namespace installer {
namespace {

std::string Page(const std::string& url) {
  ResPage page;
  if (!LoadResPage(url, &page))
    return "<none>";
  // Only the first 15 bytes are compared; "<!DOCTYPE html>" is exactly 15 characters long.
  return std::string(page.mime_type) + ":" +
         std::string(static_cast<const char*>(page.data), page.size)
             .substr(0, 15);
}

TEST(AgreementPageTest, LocalAddressAndItsPages) {
  base::FilePath exe;
  ASSERT_TRUE(base::PathService::Get(base::FILE_EXE, &exe));
  EXPECT_EQ("IDR_OEMPG_ZH_CN.HTML", AgreementPageName("zh-cn"));
  // The executable carries no French page, so the English name comes back.
  EXPECT_EQ("IDR_OEMPG_EN.HTML", AgreementPageName("fr-fr"));

  const std::string address = LocalAgreementAddress();
  // The escaped '#' of "/#23/" shows as "%2323".
  EXPECT_EQ(
      "res://" + EscapeUnsafe(exe.value()) + "/%2323/IDR_OEMPG_ZH_CN.HTML",
      address);
  // The page, and what it loads by setup's file name.
  EXPECT_EQ("text/html:<!DOCTYPE html>", Page(address));
  const std::string own_name = exe.BaseName().value();
  EXPECT_EQ("text/css:body {\n  font-f",
            Page("res://" + own_name + "/IDR_EULA_CSS.CSS"));
  EXPECT_EQ("application/javascript:// The agreemen",
            Page("res://" + own_name + "/IDR_EULA_JSC.JS"));
  // Only setup's own resources, only those that exist.
  EXPECT_EQ("<none>", Page("res://other.exe/IDR_EULA_CSS.CSS"));
  EXPECT_EQ("<none>", Page("res://" + own_name + "/IDR_MISSING.HTML"));
  // "%2310" unescapes to the type "#10", under which the CSS resource is not found.
  EXPECT_EQ("<none>", Page("res://" + own_name + "/%2310/IDR_EULA_CSS.CSS"));
  EXPECT_EQ("<none>", Page("https://example/IDR_EULA_CSS.CSS"));
}

TEST(AgreementPageTest, EscapeUnsafe) {
  EXPECT_EQ("res:///opt/My%20Games/setup.exe/%2323/A.HTML",
            EscapeUnsafe("res:///opt/My Games/setup.exe/#23/A.HTML"));
  // Each of the character's three UTF-8 bytes is escaped separately; "%x" is escaped, while "%41"
  // already is an escape and stays.
  EXPECT_EQ("res:///%E6%B8%B8/%25x%41", EscapeUnsafe("res:///游/%x%41"));
  // Depends on the kEulaHost setting holding the test's host.
  EXPECT_EQ("https://eula.veldra3.example/qv_eula2024-7.html",
            OnlineAgreementAddress());
}

}  // namespace
}  // namespace installer

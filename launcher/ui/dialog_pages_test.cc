/*
 * Checks that a dialog page URL takes its host from the makerHost value in a temporary settings
 * file.
 */
#include "launcher/ui/dialog_pages.h"

#include <gtest/gtest.h>

#include "base/files/file_path.h"
#include "platform/settings.h"
#include "tests/support/test_server.h"

namespace {

TEST(DialogPagesTest, PagesOnTheMakersSite) {
  suite_test::ScopedTempDir dir;
  suite_test::WriteFileOrDie(dir.path() / "settings.ini",
                             "[launcher]\nmakerHost=127.0.0.1:8443\n");
  platform::SetSettingsFileForTesting(
      base::FilePath((dir.path() / "settings.ini").string()));
  EXPECT_EQ(CodePageAdvicePageUrl(),
            "https://127.0.0.1:8443/h5/qv3/common/client_code_tip/");
  // Sets the settings file back to an empty path so later tests do not keep reading this temporary
  // one.
  platform::SetSettingsFileForTesting(base::FilePath());
}

}  // namespace

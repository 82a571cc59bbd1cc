/*
 * Checks that INI lookup matches section and key without regard to case, and that a relative
 * ca_file is resolved against the settings folder.
 */
#include "components/downloader/settings_ini.h"

#include <gtest/gtest.h>

namespace cv_paxkit {
namespace {

TEST(SettingsIniTest, FindsValueBySectionAndKeyIgnoringCase) {
  // The same key in sections before and after [Common] must not match; CRLF line ends and blanks
  // around the key and value are trimmed.
  const std::string ini =
      "; comment\n[fetra]\nca_file = /wrong\n[Common]\r\n  CA_File =  "
      "/x/ca.pem "
      " \r\nother=1\n[reporter]\nca_file=/also/wrong\n";
  EXPECT_EQ("/x/ca.pem", FindIniValue(ini, "common", "ca_file"));
  EXPECT_EQ("1", FindIniValue(ini, "COMMON", "other"));
  EXPECT_EQ("", FindIniValue(ini, "common", "missing"));
  EXPECT_EQ("", FindIniValue(ini, "absent", "ca_file"));
  // A key above every section header belongs to no section, so it is not found.
  EXPECT_EQ("", FindIniValue("ca_file=/top\n", "common", "ca_file"));
}

TEST(SettingsIniTest, RelativeCaFileIsBesideTheSettings) {
  EXPECT_EQ("/app/ca.pem", ResolveCaFile("/app", "ca.pem"));
  EXPECT_EQ("/app/certs/ca.pem", ResolveCaFile("/app", "certs/ca.pem"));
  EXPECT_EQ("/etc/ca.pem", ResolveCaFile("/app", "/etc/ca.pem"));
  EXPECT_EQ("", ResolveCaFile("/app", ""));
}

}  // namespace
}  // namespace cv_paxkit

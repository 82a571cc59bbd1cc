/*
 * Table-driven tests of Version parsing, of ordering in both directions through CompareTo and the
 * operators, and of wildcard validation and comparison.
 */
#include "base/version.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(VersionTest, Validity) {
  const struct {
    const char* input;
    bool valid;
  } cases[] = {
      {"1", true},
      {"0", true},
      {"0.1", true},
      {"1.02.3", true},
      {"1.2.3.4", true},
      {"4294967295.1", true},
      {"", false},
      {".", false},
      {"1..2", false},
      {"1.", false},
      {".1", false},
      {"01.2", false},
      {"00", false},
      {"+1.2", false},
      {"1.+2", false},
      {"-1", false},
      {"1.-2", false},
      {" 1.2", false},
      {"1.2 ", false},
      {"1. 2", false},
      {"1.2a", false},
      {"4294967296", false},
      {"1.4294967296", false},
      {"1.2.*", false},
  };
  for (const auto& c : cases) {
    Version version(c.input);
    // The input is printed with the failure so a table row can be found.
    EXPECT_EQ(c.valid, version.IsValid()) << "\"" << c.input << "\"";
  }
  // Leading zeros after the first component are accepted and dropped, so the text does not
  // round-trip.
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), Version("1.02.3").components());
  EXPECT_EQ("1.2.3", Version("1.02.3").GetString());
  EXPECT_EQ("invalid", Version("x").GetString());
  EXPECT_FALSE(Version().IsValid());
}

TEST(VersionTest, Compare) {
  const struct {
    const char* lhs;
    const char* rhs;
    int expected;
  } cases[] = {
      {"1.0", "1.0", 0},      {"1.2", "1.2.0.0", 0},
      {"1.2.0.1", "1.2", 1},  {"1.0", "1.1", -1},
      {"1.0.0", "1.0", 0},    {"10.0", "9.9.9", 1},
      {"1.0.10", "1.0.9", 1}, {"4294967295", "4294967294.9", 1},
      {"1.02", "1.2", 0},
  };
  for (const auto& c : cases) {
    Version lhs(c.lhs);
    Version rhs(c.rhs);
    EXPECT_EQ(c.expected, lhs.CompareTo(rhs)) << c.lhs << " vs " << c.rhs;
    // Each row is also checked reversed, so the expected value must be antisymmetric.
    EXPECT_EQ(-c.expected, rhs.CompareTo(lhs)) << c.rhs << " vs " << c.lhs;
    EXPECT_EQ(c.expected == 0, lhs == rhs);
    EXPECT_EQ(c.expected < 0, lhs < rhs);
    // The operators are checked against the same expected sign as CompareTo.
    EXPECT_EQ(c.expected >= 0, lhs >= rhs);
  }
}

TEST(VersionTest, Wildcards) {
  EXPECT_TRUE(Version::IsValidWildcardString("1.2.*"));
  EXPECT_TRUE(Version::IsValidWildcardString("1.2"));
  // A "*" not at the end stays in the text given to the parser, so it is invalid; a bare "*" has
  // no ".*" suffix to strip.
  EXPECT_FALSE(Version::IsValidWildcardString("1.*.2"));
  EXPECT_FALSE(Version::IsValidWildcardString("*"));
  // The stripped prefix still follows the no-leading-zero rule for the first component.
  EXPECT_FALSE(Version::IsValidWildcardString("01.*"));
  const struct {
    const char* version;
    const char* wildcard;
    int expected;
  } cases[] = {
      {"1.1.9", "1.2.*", -1},  {"1.2.5", "1.2.*", 0},  {"1.2", "1.2.*", 0},
      {"1.2.0.7", "1.2.*", 0}, {"1.3", "1.2.*", 1},    {"2.0", "1.2.*", 1},
      {"1.2.3", "1.2.3", 0},   {"1.2.3", "1.2.4", -1}, {"1.2", "1.2.0.*", 0},
  };
  for (const auto& c : cases) {
    // Rows mix wildcard and plain text; text without ".*" is compared as an ordinary version.
    EXPECT_EQ(c.expected,
              Version(c.version).CompareToWildcardString(c.wildcard))
        << c.version << " vs " << c.wildcard;
  }
}

}  // namespace
}  // namespace base

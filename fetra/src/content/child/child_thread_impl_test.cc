/*
 * Checks ConnectionTimeoutFromSwitch against a table of switch values: a whole-string signed
 * decimal within the 32-bit range becomes that many seconds, and anything else (blanks, suffixes,
 * signs alone, hex, fractions, out-of-range) gives 15 seconds.
 */
#include "fetra/src/content/child/child_thread_impl.h"

#include "gtest/gtest.h"

namespace content {
namespace {

TEST(ChildThreadImplTest, ConnectionTimeoutSwitch) {
  // Each case pairs a raw switch string with the seconds expected back.
  struct Case {
    const char* value;
    int64_t seconds;
  } cases[] = {
      {"30", 30},
      {"+30", 30},
      {"-5", -5},
      {"0", 0},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483648LL},
      {"", 15},
      {" 30", 15},
      {"30 ", 15},
      {"30s", 15},
      {"thirty", 15},
      {"+", 15},
      {"-", 15},
      {"2147483648", 15},
      {"-2147483649", 15},
      {"99999999999999999999", 15},
      {"0x10", 15},
      {"3.5", 15},
  };
  for (const Case& c : cases) {
    // The streamed value names the failing input, since the loop alone would not show which case
    // broke.
    EXPECT_EQ(c.seconds,
              ChildThreadImpl::ConnectionTimeoutFromSwitch(c.value).InSeconds())
        << "\"" << c.value << "\"";
  }
}

}  // namespace
}  // namespace content

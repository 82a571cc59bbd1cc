/*
 * Unit tests for the separate steps of sending a report: the upload callback handing out the body
 * in pieces, the choice between plain and secure transport, and a printed body that stays valid
 * JSON when the system text holds a byte that is not valid UTF-8.
 */
#include "reporter/report_sender_internal.h"

#include <string>

#include "gtest/gtest.h"

namespace reporter {
namespace {

TEST(ReportSenderTest, ReadReportBodyHandsOutTheBodyInPieces) {
  const std::string body = "{\n\t\"op_code\": \"x\"\n}";
  ReportBodyState state{body.data(), body.size()};
  char buffer[64];
  std::string sent;
  // A buffer smaller than the body: the first calls fill it.
  size_t n = ReadReportBody(buffer, 2, 4, &state);
  // Room is size times nitems, 2 * 4 = 8 bytes, so the first call copies 8 of the 19-byte body;
  // the next call, with 64 bytes of room, gets the remaining 11.
  EXPECT_EQ(8u, n);
  sent.append(buffer, n);
  n = ReadReportBody(buffer, 1, sizeof(buffer), &state);
  EXPECT_EQ(body.size() - 8, n);
  sent.append(buffer, n);
  EXPECT_EQ(body, sent);
  // Nothing remains.
  EXPECT_EQ(0u, ReadReportBody(buffer, 1, sizeof(buffer), &state));

  // A state with nothing remaining ends at once, even with a valid position.
  ReportBodyState empty{body.data(), 0};
  EXPECT_EQ(0u, ReadReportBody(buffer, 1, sizeof(buffer), &empty));
}

TEST(ReportSenderTest, PlainTransportOnlyForXp) {
  const struct {
    const char* os_info;
    bool secure;
  } kCases[] = {
      {"Microsoft Windows XP Personal 32-Bit Service Pack 3", false},
      {"Microsoft Windows XP ", false},
      {"Microsoft Windows XPProfessional", true},
      {"XP Edition", true},
      {"Microsoft Windows Win10 Professional 64-Bit ", true},
      {"", true},
  };
  // The blanks on both sides of "XP" are needed: "XPProfessional" lacks the one after it and "XP
  // Edition" the one before, so both stay secure.
  for (const auto& c : kCases)
    EXPECT_EQ(c.secure, UsesSecureTransport(c.os_info)) << c.os_info;
}

TEST(ReportSenderTest, BodyStaysWholeWithInvalidSystemText) {
  // The record starts with op_code only, so the machine members follow it.
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["op_code"] = "setup";
  MachineDescription machine;
  machine.os_info = "Syst\xe8me 64-Bit ";  // A legacy code-page byte.
  AddMachineMembers(kReportType, machine, &record);
  const std::string body = PrintReportBody(record);
  // Parsing without exceptions yields a discarded value on bad input, so the assertion can print
  // the body instead of throwing; the value is then expected to come back with the invalid byte
  // replaced by the replacement character.
  auto parsed = nlohmann::ordered_json::parse(body, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << body;
  EXPECT_EQ("Syst\xef\xbf\xbdme 64-Bit ", parsed["os_info"]);
}

}  // namespace
}  // namespace reporter

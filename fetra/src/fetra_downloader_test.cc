/*
 * Checks the downloader's figure helpers against worked numbers, then feeds JSON reports straight
 * into the process's one FetraDownloadCallback and compares the replies reaching a
 * RecordingDelegate on the shared FetraDownloadState, and the printed lines, with what is
 * expected. A delegate is installed through ScopedDelegate, whose end resets the state, or set by
 * hand and reset explicitly, so no test leaves one behind for the next. Where progress lines are
 * compared, WriteHeldLines runs before captured stdout is read.
 */
#include "fetra/src/fetra_downloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fetra/src/diagnostic_lines.h"
#include "fetra/src/fetra_download_state.h"
#include "fetra/src/fetra_test_util.h"

namespace fetra {
namespace {

using Reply = RecordingDelegate::Reply;

// Speeds are whole mebibytes per second, truncated, so 1048575 bytes/s is 0; the cap stays 500 for
// first speeds of 0 and 10 and rises only for a large one, as 1000 gives 502.
TEST(SpeedCapTest, SetFromTheFirstSpeed) {
  EXPECT_EQ(10, SpeedInMegabytes(10 * 1048576));
  EXPECT_EQ(0, SpeedInMegabytes(1048575));
  EXPECT_EQ(500.0f, SpeedCapFor(10));
  EXPECT_EQ(502.0f, SpeedCapFor(1000));
  EXPECT_EQ(500.0f, SpeedCapFor(0));
}

// Below the cap the first term of the rest time comes from cost: with progress 0.5 and cost 100 it
// is 100, at progress 0 it is 0, leaving 300 + 1.
TEST(ProgressFiguresTest, RemainingTime) {
  struct Case {
    float progress;
    int32_t speed;
    int64_t bytes;
    double cost;
    int32_t speed_mb;
    float rest;
  } cases[] = {
      {0.5f, 10 * 1048576, 0, 100, 10, 251},  // 100 + 150 + 1
      {0.0f, 10 * 1048576, 0, 100, 10, 301},  // 0 + 300 + 1
      {1.0f, 10 * 1048576, 0, 100, 1, 1},
      // Above the cap of 500: speed_mb 500 and the time from bytes alone:
      // t = 10 s, u = t * 0.5 / 0.5, rest = 0.5 * u / 0.5.
      {0.5f, 600 * 1048576, 10LL * 500 * 1048576, 999, 500, 150 + 1 + 10},
      {0.0f, 600 * 1048576, 10LL * 500 * 1048576, 999, 500, 301},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.progress << " " << c.speed);
    ProgressFigures figures =
        ComputeProgressFigures(c.progress, c.speed, c.bytes, c.cost, 500.0f);
    // At progress 1 only the 1 second rest is compared, not the speed figure.
    if (c.progress != 1.0f) {
      EXPECT_EQ(c.speed_mb, figures.speed_mb);
    }
    EXPECT_FLOAT_EQ(c.rest, figures.rest);
  }
}

TEST(LocalCheckFiguresTest, FractionAndRest) {
  // Checking 50 of 200 bytes is a quarter done with 450 seconds left; a zero size reads as done,
  // fraction 1 and rest 0.
  LocalCheckFigures figures = ComputeLocalCheckFigures(50, 200);
  EXPECT_DOUBLE_EQ(0.25, figures.fraction);
  EXPECT_EQ(450, figures.rest);
  figures = ComputeLocalCheckFigures(0, 0);
  EXPECT_DOUBLE_EQ(1.0, figures.fraction);
  EXPECT_EQ(0, figures.rest);
}

// The listener turning engine reports into replies.
class FetraDownloadCallbackTest : public testing::Test {
 protected:
  // The replies are copied out before the ScopedDelegate ends and resets the state, so each call
  // returns only its own report's replies.
  std::vector<Reply> Finish(const char* json) {
    RecordingDelegate delegate;
    ScopedDelegate scoped(&delegate);
    FetraDownloadCallback::Get()->onFinish(json, 0);
    return delegate.replies();
  }
};

// The first report's 10 MiB/s fixes the cap at 500; the second's 600 MiB/s shows as 500 and its
// time comes from bytes, 5242880000 / (500 * 1048576) = 10 s, giving 150 + 1 + 10 = 161 whatever
// the cost.
TEST_F(FetraDownloadCallbackTest, ProgressRepliesUseTheProcessCap) {
  // The only progress reports of this test process: the first sets the cap.
  RecordingDelegate delegate;
  {
    ScopedDelegate scoped(&delegate);
    const FetraDownloadCallback* callback = FetraDownloadCallback::Get();
    testing::internal::CaptureStdout();
    callback->onProgress(
        R"({"progress":0.5,"speed":10485760,"bytes":5,"size":10,"cost":100})");
    callback->onProgress(
        R"({"progress":0.5,"speed":629145600,"bytes":5242880000,"size":9,"cost":1})");
    WriteHeldLines();
    EXPECT_EQ(
        "progress:0.5 speed:10MB/s restTime:251 cost:100 bytes:5 size:10\n"
        "progress:0.5 speed:500MB/s restTime:161 cost:1 bytes:5242880000 "
        "size:9\n",
        testing::internal::GetCapturedStdout());
    callback->onProgress(R"({"progress":0.25})");
    testing::internal::CaptureStderr();
    // Unparsable JSON is printed to stderr without WriteHeldLines and answered by an output reply
    // of code 2 carrying the text.
    callback->onProgress("{oops");
    EXPECT_EQ("[FetraDownloadCallback] onProgress cJSON_Parse failed: {oops\n",
              testing::internal::GetCapturedStderr());
  }
  // After the state was reset nothing is sent.
  FetraDownloadCallback::Get()->onProgress(R"({"progress":0.5})");
  WriteHeldLines();

  auto replies = delegate.replies();
  // The two computed reports, the bare one and the parse error; the report sent after the reset
  // adds nothing.
  ASSERT_EQ(4u, replies.size());
  EXPECT_EQ('P', replies[0].kind);
  EXPECT_EQ(10, replies[0].code);
  EXPECT_FLOAT_EQ(0.5f, replies[0].progress);
  EXPECT_FLOAT_EQ(251, replies[0].rest_time);
  EXPECT_EQ(5, replies[0].bytes);
  EXPECT_EQ(10, replies[0].size);
  EXPECT_EQ(500, replies[1].code);
  EXPECT_FLOAT_EQ(161, replies[1].rest_time);
  EXPECT_EQ(5242880000, replies[1].bytes);
  // Missing members read as 0: no speed, no cost.
  EXPECT_EQ(0, replies[2].code);
  EXPECT_FLOAT_EQ(0.75f * 300 + 1, replies[2].rest_time);
  EXPECT_EQ('O', replies[3].kind);
  EXPECT_EQ(2, replies[3].code);
  EXPECT_EQ(u"onProgress cJSON_Parse error: {oops", replies[3].text);
}

// Each phase marker given as filepath becomes one output reply with code 0 and the marker, in
// UTF-16, as text.
TEST_F(FetraDownloadCallbackTest, PhaseMarkers) {
  for (const char* marker :
       {"__DOWNLOAD_LOCAL_CHECK__", "__DOWNLOAD_REQUEST_START__"}) {
    auto replies =
        Finish((std::string("{\"filepath\":\"") + marker + "\"}").c_str());
    ASSERT_EQ(1u, replies.size());
    EXPECT_EQ('O', replies[0].kind);
    EXPECT_EQ(0, replies[0].code);
    EXPECT_EQ(std::u16string(marker, marker + strlen(marker)), replies[0].text);
  }
}

// A disk report with sizes gives a progress reply with code -1 and the check's figures, then, for
// a named file, a finish reply with code 2.
TEST_F(FetraDownloadCallbackTest, LocalCheckThenFile) {
  testing::internal::CaptureStdout();
  auto replies =
      Finish(R"({"filepath":"data/a.pak","via":"disk","size":200,"bytes":50})");
  WriteHeldLines();
  EXPECT_EQ(
      "local file check progress:0.25  restTime:450 bytes:50 size:200\n\n"
      "[FetraDownloadCallback] onFinish: data/a.pak\n",
      testing::internal::GetCapturedStdout());
  ASSERT_EQ(2u, replies.size());
  EXPECT_EQ('P', replies[0].kind);
  EXPECT_EQ(-1, replies[0].code);
  EXPECT_FLOAT_EQ(0.25f, replies[0].progress);
  EXPECT_FLOAT_EQ(450, replies[0].rest_time);
  EXPECT_EQ(50, replies[0].bytes);
  EXPECT_EQ(200, replies[0].size);
  EXPECT_EQ('F', replies[1].kind);
  EXPECT_EQ(2, replies[1].code);
  EXPECT_EQ(u"data/a.pak", replies[1].text);

  // Progress of the check alone (no file) and a report without sizes.
  replies = Finish(R"({"filepath":"","via":"disk","size":200,"bytes":200})");
  // An empty filepath leaves only the progress reply, 200 of 200 bytes reading as 1; a report
  // without bytes gives only the finish.
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ('P', replies[0].kind);
  EXPECT_FLOAT_EQ(1.0f, replies[0].progress);
  replies = Finish(R"({"filepath":"x","via":"disk","size":200})");
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ('F', replies[0].kind);
}

// End reports answer only when finished is the boolean true (code 0) or false with an error text
// (code 1); a file gives 2 and an error outside an end report 3, while unknown markers and an
// empty path get no reply.
TEST_F(FetraDownloadCallbackTest, FinishCodes) {
  struct Case {
    const char* json;
    char kind;  // 0: no reply
    int32_t code;
    std::u16string text;
  } cases[] = {
      {R"({"filepath":"__DOWNLOAD_END__","finished":true,"error":"","count":2,"failed":0})",
       'F', 0, u""},
      {R"({"filepath":"__DOWNLOAD_END__","finished":false,"error":"2 failed"})",
       'F', 1, u"2 failed"},
      {R"({"filepath":"__DOWNLOAD_END__","finished":false})", 0, 0, u""},
      {R"({"filepath":"__DOWNLOAD_END__","finished":1,"error":""})", 0, 0, u""},
      {R"({"filepath":"a/b.pak"})", 'F', 2, u"a/b.pak"},
      {R"({"filepath":"a/b.pak","error":"HTTP 404"})", 'F', 3, u"HTTP 404"},
      {R"({"filepath":"__SOMETHING__"})", 0, 0, u""},
      {R"({"filepath":""})", 0, 0, u""},
      {R"({"error":"no path"})", 'F', 3, u"no path"},
      {R"({"filepath":"数据/包.pak"})", 'F', 2, u"数据/包.pak"},
      {"[1", 'O', 2, u"onFinish cJSON_Parse error: [1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto replies = Finish(c.json);
    WriteHeldLines();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    if (!c.kind) {
      EXPECT_TRUE(replies.empty());
      continue;
    }
    ASSERT_EQ(1u, replies.size());
    EXPECT_EQ(c.kind, replies[0].kind);
    EXPECT_EQ(c.code, replies[0].code);
    EXPECT_EQ(c.text, replies[0].text);
  }
}

// Both end reports set done and keep needTaskNum, logging the failure to stderr or the completion
// to stdout.
TEST_F(FetraDownloadCallbackTest, EndReportsSetDone) {
  FetraDownloadState* state = FetraDownloadState::GetInstance();
  RecordingDelegate delegate;
  for (const char* end :
       {R"({"filepath":"__DOWNLOAD_END__","finished":false,"error":"bad"})",
        R"({"filepath":"__DOWNLOAD_END__","finished":true})"}) {
    state->delegate = &delegate;
    state->done = false;
    state->needTaskNum = 3;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    FetraDownloadCallback::Get()->onFinish(end, 0);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(state->done);
    EXPECT_EQ(3, state->needTaskNum);
    if (std::string(end).find("bad") != std::string::npos) {
      EXPECT_EQ(
          "[FetraDownloadCallback] Failed needTaskNum:3 failed jsondata: bad\n",
          err);
    } else {
      EXPECT_EQ("[FetraDownloadCallback] onAllFinish \n", out);
    }
  }
  // The delegate was set by hand, so it is dropped only here; it holds one finish reply per end
  // report.
  state->Reset();
  EXPECT_EQ(2u, delegate.replies().size());
}

// These lines appear without WriteHeldLines: marker status goes to stdout, a file error to stderr
// with its path.
TEST_F(FetraDownloadCallbackTest, MarkerAndFileErrorLines) {
  testing::internal::CaptureStdout();
  Finish(R"({"filepath":"__DOWNLOAD_REQUEST_START__"})");
  EXPECT_EQ("[FetraDownloadCallback] onFinish: __DOWNLOAD_REQUEST_START__\n",
            testing::internal::GetCapturedStdout());
  testing::internal::CaptureStderr();
  Finish(R"({"filepath":"a/b.pak","error":"HTTP 404"})");
  EXPECT_EQ("[FetraDownloadCallback] onFinish Error: HTTP 404  file:a/b.pak\n",
            testing::internal::GetCapturedStderr());
}

// Without a delegate onFinish still prints its line; only the reply is lost.
TEST_F(FetraDownloadCallbackTest, NoDelegateNoReply) {
  FetraDownloadState::GetInstance()->Reset();
  testing::internal::CaptureStdout();
  FetraDownloadCallback::Get()->onFinish(R"({"filepath":"a"})", 0);
  WriteHeldLines();
  EXPECT_EQ("[FetraDownloadCallback] onFinish: a\n",
            testing::internal::GetCapturedStdout());
}

}  // namespace
}  // namespace fetra

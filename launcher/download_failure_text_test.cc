#include "launcher/download_failure_text.h"

#include <gtest/gtest.h>

#include "base/strings/utf_string_conversions.h"

namespace {

// The worker's texts as the download engine, the transfer library and the
// worker's list reader write them, and what the status line says.
TEST(DownloadFailureTextTest, CommonCausesAreSaidInChinese) {
  const struct {
    const char* worker_text;
    const char* status;
  } kCases[] = {
      {"cannot write /home/p/Corvell/qv3/temp_download/pc/"
       "qvmini-2.0.7.7z.001.part: No space left on device",
       "下载失败 磁盘空间不足"},
      {"1 of 2 files failed, first: cannot write /g/qv3/download/"
       "patch1.0.1.rz2.part: Disk quota exceeded",
       "下载失败 磁盘空间不足"},
      {"Couldn't connect to server for https://127.0.0.1:1/cdn/a.rz2 "
       "(gave up after 6 tries)",
       "下载失败 无法连接服务器"},
      {"Couldn't resolve host name for https://cdn.invalid/a.rz2 (gave up "
       "after 6 tries)",
       "下载失败 找不到服务器"},
      {"SSL peer certificate or SSH remote key was not OK for "
       "https://127.0.0.1:4/a",
       "下载失败 服务器证书不受信任"},
      {"Problem with the SSL CA cert (path? access rights?) for https://h/a",
       "下载失败 服务器证书不受信任"},
      {"not fetched: no data from the server for 30 s for https://h/a",
       "下载失败 服务器长时间没有响应"},
      {"Timeout was reached for https://h/a (gave up after 6 tries)",
       "下载失败 服务器长时间没有响应"},
      {"MD5 mismatch for pc/a.7z.001: expected 00, got 11",
       "下载失败 文件校验失败"},
      // The worker's own heading is not put under a second one.
      {"下载列表不可用 127.0.0.1:1：Couldn't connect to server",
       "下载列表不可用：无法连接服务器"},
      {"下载列表不可用 127.0.0.1:4431：SSL certificate problem: self-signed "
       "certificate",
       "下载列表不可用：服务器证书不受信任"},
      {"下载列表不可用 127.0.0.1:4431：列表无法读取",
       "下载列表不可用：列表无法读取"},
      {"下载列表不可用 h：列表中没有文件", "下载列表不可用：列表中没有文件"},
      // Other reasons stand as the worker gave them, with their paths cut
      // to the file name, so the reason stays in view.
      {"cannot write /home/p/Corvell/qv3/temp_download/pc/a.7z.001.part: "
       "Permission denied",
       "下载失败 cannot write …/a.7z.001.part: Permission denied"},
      {"cannot rename /a/b c/d.part (x)",
       "下载失败 cannot rename …/d.part (x)"},
      {"HTTP 404 for https://127.0.0.1:5/cdn/patch1.0.1.rz2",
       "下载失败 HTTP 404 for https://127.0.0.1:5/cdn/patch1.0.1.rz2"},
      {"refused file path (climbs out): /x",
       "下载失败 refused file path (climbs out): /x"},
      {"", "下载失败 "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.worker_text);
    EXPECT_EQ(c.status, base::UTF16ToUTF8(DownloadFailureStatus(
                            base::UTF8ToUTF16(c.worker_text))));
  }
}

}  // namespace

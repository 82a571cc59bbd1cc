// What the status line says when a download fails: the download worker's
// text is written for the log (English reasons of the download engine and
// of the transfer library, full paths and addresses); the player reads the
// reason in Chinese for the common causes, and otherwise the worker's text
// with every path cut to its file name, so the reason behind it stays in
// view.

#ifndef LAUNCHER_DOWNLOAD_FAILURE_TEXT_H_
#define LAUNCHER_DOWNLOAD_FAILURE_TEXT_H_

#include <string>

// The status text for the worker's failure text `text` (finish codes 1 and
// 3): "下载失败 " and the reason, or, for the worker's own heading
// "下载列表不可用 <host>：<reason>", that heading and the reason.
std::u16string DownloadFailureStatus(const std::u16string& text);

#endif  // LAUNCHER_DOWNLOAD_FAILURE_TEXT_H_

/*
 * Works out the remote file's size from a curl answer and checks a whole-file entry's listed size
 * against it. For a 206, the size is the total of the Content-Range header. For a 200 with no
 * encoding or "identity", it is the Content-Length. Any other answer gives an unknown size, which
 * CheckServerSize lets pass.
 */
#include "components/downloader/server_size.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

#include "components/downloader/job.h"

namespace cv_paxkit {

namespace {

// The value of the answer's header `name`; empty when it has none.
std::string HeaderValue(CURL* easy, const char* name) {
  curl_header* header = nullptr;
  // Takes the first header named `name` from the last request (request −1), so redirect answers
  // are not read.
  if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK ||
      !header || !header->value) {
    return std::string();
  }
  return header->value;
}

}  // namespace

int64_t ContentRangeTotal(const std::string& value) {
  const size_t slash = value.rfind('/');
  if (strncasecmp(value.c_str(), "bytes ", 6) != 0 ||
      slash == std::string::npos || slash + 1 == value.size()) {
    return -1;
  }
  const std::string total = value.substr(slash + 1);
  if (total.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  errno = 0;
  const long long n = std::strtoll(total.c_str(), nullptr, 10);
  // A total too large for long long sets ERANGE and is rejected rather than clamped.
  return errno ? -1 : n;
}

int64_t ServerFileSize(CURL* easy) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status == 206)
    return ContentRangeTotal(HeaderValue(easy, "Content-Range"));
  if (status != 200)
    return -1;
  // An encoded body's length is not the file's.
  const std::string encoding = HeaderValue(easy, "Content-Encoding");
  if (!encoding.empty() && strcasecmp(encoding.c_str(), "identity") != 0)
    return -1;
  curl_off_t length = -1;
  // Curl reports −1 here when the answer has no Content-Length, which CheckServerSize then treats
  // as unknown.
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) !=
      CURLE_OK) {
    return -1;
  }
  return length;
}

bool CheckServerSize(Transfer* t) {
  const DownloadEntry& entry = t->job->work[t->index].entry;
  // A part is one range of a larger remote file.
  if (entry.is_part || entry.expected_size < 0)
    return true;
  const int64_t remote = ServerFileSize(t->attempt.easy);
  // An unknown server size is not a mismatch: the entry goes on with its listed size.
  if (remote < 0 || remote == entry.expected_size)
    return true;
  t->attempt.fatal = "size " + std::to_string(entry.expected_size) +
                     " in the list, " + std::to_string(remote) +
                     " on the server for " + t->url;
  return false;
}

}  // namespace cv_paxkit

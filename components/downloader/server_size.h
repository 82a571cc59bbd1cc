#ifndef COMPONENTS_DOWNLOADER_SERVER_SIZE_H_
#define COMPONENTS_DOWNLOADER_SERVER_SIZE_H_

#include <curl/curl.h>

#include <cstdint>
#include <string>

namespace cv_paxkit {

struct Transfer;

// The size of the remote file that the answer on `easy` gives: the total of
// a 206's Content-Range ("bytes a-b/N"), or the Content-Length of a 200
// whose body is not encoded. -1 when the answer gives none.
int64_t ServerFileSize(CURL* easy);

// Reads the "N" of a Content-Range value "bytes a-b/N"; -1 when the value
// has no such total (also for "*").
int64_t ContentRangeTotal(const std::string& value);

// A whole-file entry is the file the server has only when their sizes agree:
// a listed size is never believed over the server's. False, with the
// attempt's fatal error set, when the answer on `t` gives another size.
bool CheckServerSize(Transfer* t);

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_SERVER_SIZE_H_

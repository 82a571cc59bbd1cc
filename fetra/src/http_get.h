#ifndef FETRA_SRC_HTTP_GET_H_
#define FETRA_SRC_HTTP_GET_H_

#include <string>

namespace fetra {

// Fetches `url` and returns the body: gzip-inflated when `gunzip`, otherwise
// up to its first zero byte. The HTTP status is not looked at. Any failure
// is logged to stderr and gives the empty text.
std::string HttpGet(const std::string& url, bool gunzip);

// Inflates a gzip body (window bits 31, 32 KiB output steps). A truncated
// body gives what could be inflated; an error gives the empty text.
std::string GunzipBody(const std::string& body);

}  // namespace fetra

#endif  // FETRA_SRC_HTTP_GET_H_

#ifndef COMPONENTS_DOWNLOADER_DOWNLOAD_REQUEST_PARSER_H_
#define COMPONENTS_DOWNLOADER_DOWNLOAD_REQUEST_PARSER_H_

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cv_paxkit {

// One "downfile" entry of a download request.
struct DownloadEntry {
  std::string targeturl;
  std::string filepath;  // As requested; reports name the entry by it.
  std::string path;      // Destination below the root, when `error` is empty.
  std::string hash;
  // A part fetches [first, last) of the remote file; a whole file has
  // is_part false and first 0.
  bool is_part = false;
  int64_t first = 0;
  int64_t last = 0;
  // Bytes expected on disk; -1 when the request does not say.
  int64_t expected_size = -1;
  // Set when the entry cannot be fetched at all (unsafe path, bad range).
  std::string error;
};

struct DownloadRequest {
  int threadnum = 4;
  std::string rootpath;
  std::string rooturl;
  std::vector<DownloadEntry> entries;
};

// A command text, read once: a download request of thousands of files is
// handed to the engine thread as the document read here.
struct Command {
  // The "methodId"; empty when the text is not a JSON object with a text
  // "methodId".
  std::string method;
  // Discarded when the text is not JSON.
  nlohmann::json document;
};
Command ReadCommand(const std::string& json);

// Reads a "download" command. False with `error` set when the request as a
// whole is unusable; entries that are unusable on their own carry an error.
bool ParseDownloadRequest(const Command& command,
                          DownloadRequest* request,
                          std::string* error);

// The destination of `filepath` below `root`, "/" and "\" both separating
// folders. False (with `error`) for an empty, absolute or escaping path, and
// for one that ends in a separator or has a "." component.
bool ResolveEntryPath(const std::string& root,
                      const std::string& filepath,
                      std::string* resolved,
                      std::string* error);

// `path` with every byte outside the unreserved characters, "/" and "%"
// percent-encoded, so a file name becomes a URL path.
std::string EscapeUrlPath(const std::string& path);

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_DOWNLOAD_REQUEST_PARSER_H_

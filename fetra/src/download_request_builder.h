#ifndef FETRA_SRC_DOWNLOAD_REQUEST_BUILDER_H_
#define FETRA_SRC_DOWNLOAD_REQUEST_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "fetra/src/version_lists.h"

namespace fetra {

// Composition of the downloader's "download" command from the version lists,
// for the configured download type. Every builder returns the request text
// (empty when there is nothing to download) and sets `count` to the number
// of file entries in it. When a list cannot be fetched or read (or names no
// file), the builder returns the empty text and sets `failure` to what the
// player is told: the list's host and the reason; `failure` stays empty
// otherwise. A set of patches fails as a whole at its first such list.
std::string BuildSetupDataRequest(int32_t* count, std::string* failure);
std::string BuildFixDataRequest(int32_t* count, std::string* failure);
std::string BuildPatchRequest(int32_t* count,
                              std::vector<std::string> versions,
                              std::string* failure);
std::string BuildMiniPackageRequest(int32_t* count, std::string* failure);
std::string BuildFullVersionRequest(int32_t* count, std::string* failure);

// The builder for the configured type.
std::string BuildRequestForType(int32_t type,
                                int32_t* count,
                                std::string* failure);

// One list's share of a request: the entries, with the header in front when
// `with_header` and the array and object closed when `close_array`; the
// empty text with `failure` set when the lists give nothing to download.
std::string ComposeFromServerList(const std::string& data_name,
                                  const std::string& url_base,
                                  int32_t* count,
                                  bool with_header,
                                  bool close_array,
                                  std::string* failure);
std::string ComposeFromJsonList(const std::string& name,
                                int32_t* count,
                                bool with_header,
                                bool close_array,
                                std::string* failure);

// What the player is told when the list at `url` gives nothing to download
// for `reason`: the list's host and the reason.
std::string ListFailureText(const std::string& url, const std::string& reason);

// The request header of the current configuration with `rooturl`.
std::string FillRequestHeader(const std::string& rooturl);

// Appends the entries of `files` that pass the configured name filter: one
// whole-file entry per file, or one entry per part when parts are asked for.
void AppendFileEntries(const std::vector<DownFile>& files,
                       std::string* entries,
                       int32_t* count);

// Turns entries into a chunk (see ComposeFromServerList).
std::string FinishChunk(std::string entries,
                        bool with_header,
                        bool close_array,
                        const std::string& rooturl);

// The keep-older rule: whether the older list named by `bag_version` is to
// be tried instead of the current list (`name`, its `version`, the CDN base
// `cdn_url`). On true, `position` is where the version starts in the CDN
// base and `saved` is the older version.
bool KeepOlderApplies(const std::string& bag_version,
                      const std::string& version,
                      const std::string& name,
                      const std::string& cdn_url,
                      size_t* position,
                      std::string* saved);

}  // namespace fetra

#endif  // FETRA_SRC_DOWNLOAD_REQUEST_BUILDER_H_

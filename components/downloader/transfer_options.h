#ifndef COMPONENTS_DOWNLOADER_TRANSFER_OPTIONS_H_
#define COMPONENTS_DOWNLOADER_TRANSFER_OPTIONS_H_

#include <curl/curl.h>

#include <string>

namespace cv_paxkit {

// The secure-transport options of a transfer of `url`: allowed protocols and
// redirects, peer verification and the CA file (none when empty).
void ApplyTlsOptions(CURL* easy,
                     const std::string& url,
                     const std::string& ca_file);

}  // namespace cv_paxkit

#endif  // COMPONENTS_DOWNLOADER_TRANSFER_OPTIONS_H_

#include <string>

#include "base/logging.h"
#include "fetra/src/content/child/child_process_main.h"
#include "fetra/src/fetra_download_config.h"
#include "fetra/src/fetra_process_thread_impl.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
  // A settings file that is there but cannot be used ends the worker before
  // it reaches any server; the launcher has told the player already.
  if (const std::string error = settings::FileError(); !error.empty()) {
    LOG(ERROR) << "settings.ini cannot be used: " << error;
    return 1;
  }
  // The list and download bases are fixed for the life of the process.
  fetra::ListBaseUrl();
  fetra::FullVersionUrl();
  fetra::DownloadBaseUrl();
  return content::ChildProcessMain<fetra::FetraProcessThreadImpl>(argc, argv);
}

#include "fetra/src/content/child/child_process_main.h"
#include "fetra/src/fetra_download_config.h"
#include "fetra/src/fetra_process_thread_impl.h"

int main(int argc, char** argv) {
  // The list and download bases are fixed for the life of the process.
  fetra::ListBaseUrl();
  fetra::FullVersionUrl();
  fetra::DownloadBaseUrl();
  return content::ChildProcessMain<fetra::FetraProcessThreadImpl>(argc, argv);
}

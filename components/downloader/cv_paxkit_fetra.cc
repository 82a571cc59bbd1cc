// The library's entry point: one engine per process.

#include "components/downloader/cv_paxkit_fetra.h"

#include <cstdlib>
#include <mutex>

#include "components/downloader/download_engine.h"
#include "net/curl_init.h"
#include "settings/settings_file.h"

namespace CvPaxkitFetra {

namespace {

cv_paxkit::DownloadEngine* g_engine = nullptr;  // Owned; ended at exit.

void StopEngineAtExit() {
  // Runs before the TLS library's own exit handler (registered earlier by
  // the transfer library's initialisation), so no transfer outlives it.
  g_engine->Stop();
}

}  // namespace

ICvPaxkitDownloadInterface* ICvPaxkitDownloadInterface::getDLInst() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!net::InitCurlOnce())
      return;
    auto* engine = new cv_paxkit::DownloadEngine(settings::CaFile());
    if (!engine->Start()) {
      delete engine;
      return;
    }
    g_engine = engine;
    std::atexit(&StopEngineAtExit);
  });
  return g_engine;
}

}  // namespace CvPaxkitFetra

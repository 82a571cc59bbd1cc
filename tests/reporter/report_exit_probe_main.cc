// A program that carries the usage reporter and returns from main while its
// reports are still under way: the settings file named by its first
// argument points the reports at a collector that answers slowly.
//   report_exit_probe <settings.ini> <reports>

#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/files/file_path.h"
#include "platform/settings.h"
#include "reporter/usage_reporter.h"

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  platform::SetSettingsFileForTesting(base::FilePath(argv[1]));
  const int reports = atoi(argv[2]);
  for (int i = 0; i < reports; ++i)
    reporter::ReportOpEvent("exit_probe", std::to_string(i), "");
  // Long enough for the first transfers to be connected and waiting, short
  // enough for the last ones to be gathering or shaking hands.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}

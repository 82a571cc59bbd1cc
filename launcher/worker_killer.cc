#include "launcher/worker_killer.h"

void KillWorkerProcesses() {
  platform::KillProcessesByName(kFetraExeName);
  platform::KillProcessesByName(kUnZipExeName);
}

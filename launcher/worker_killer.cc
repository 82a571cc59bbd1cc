#include "launcher/worker_killer.h"

void KillWorkerProcesses() {
  KillProcessesByName(kFetraExeName);
  KillProcessesByName(kUnZipExeName);
}

/*
 * Kills any running copies of both worker programs by file name.
 */
#include "launcher/worker_killer.h"

void KillWorkerProcesses() {
  platform::KillProcessesByNames({kFetraExeName, kUnZipExeName});
}

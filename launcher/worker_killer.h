#ifndef LAUNCHER_WORKER_KILLER_H_
#define LAUNCHER_WORKER_KILLER_H_

#include "launcher/worker_programs.h"
#include "platform/kill_process.h"

// Kills leftover workers: every "QVFetra.exe", then every "QVUnZip.exe".
void KillWorkerProcesses();

#endif  // LAUNCHER_WORKER_KILLER_H_

#ifndef LAUNCHER_WORKER_KILLER_H_
#define LAUNCHER_WORKER_KILLER_H_

#include "platform/kill_process.h"

// The worker programs, in the order they are killed.
inline constexpr char kFetraExeName[] = "QVFetra.exe";
inline constexpr char kUnZipExeName[] = "QVUnZip.exe";

// Kills leftover workers: every "QVFetra.exe", then every "QVUnZip.exe".
void KillWorkerProcesses();

#endif  // LAUNCHER_WORKER_KILLER_H_

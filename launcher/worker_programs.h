#ifndef LAUNCHER_WORKER_PROGRAMS_H_
#define LAUNCHER_WORKER_PROGRAMS_H_

// The file names of the two worker programs, beside launcher.exe: the
// launcher starts them by these names and kills leftovers by them.
inline constexpr char kFetraExeName[] = "QVFetra.exe";
inline constexpr char kUnZipExeName[] = "QVUnZip.exe";

#endif  // LAUNCHER_WORKER_PROGRAMS_H_

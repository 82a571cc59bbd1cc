#ifndef PLATFORM_SINGLE_INSTANCE_H_
#define PLATFORM_SINGLE_INSTANCE_H_

#include <string>
#include <string_view>

namespace platform {

// The name of the single-instance object of the program at `exe_path`:
// "Global\" followed by the path in which every '\' is replaced by '!' and
// then every ASCII capital letter is lower-cased.
std::string MakeSingleInstanceName(std::string_view exe_path);

// Creates (or opens) the named single-instance object and keeps it for the
// life of the process; a handle held from an earlier call is closed first.
// Returns true when another process already holds the name. The object is
// a Unix socket in the abstract namespace bound under `name` joined with
// the user's id, so each user has names of their own (a name longer
// than the namespace allows keeps its start and ends in a digest of the
// whole); it vanishes with the last process that holds it and is not
// inherited by child processes.
bool AcquireSingleInstance(const std::string& name);

// AcquireSingleInstance for the running executable's full path.
bool IsAlreadyRunning();

}  // namespace platform

#endif  // PLATFORM_SINGLE_INSTANCE_H_

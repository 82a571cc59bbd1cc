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
// Returns true when another process of the same user already holds the
// name. The object is an exclusive lock on a file named by a digest of
// `name` in a folder that only the user can enter: $XDG_RUNTIME_DIR when
// it is the user's own and closed to everyone else, else the folder
// "single-instance" (mode 0700) in the user's cache folder. Another user
// can neither create nor hold it. The lock ends with the last process that
// holds it and is not inherited by child programs. When no such folder
// can be had the name is reported as free (the program starts).
bool AcquireSingleInstance(const std::string& name);

// AcquireSingleInstance for the running executable's full path.
bool IsAlreadyRunning();

}  // namespace platform

#endif  // PLATFORM_SINGLE_INSTANCE_H_

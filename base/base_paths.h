#ifndef BASE_BASE_PATHS_H_
#define BASE_BASE_PATHS_H_

namespace base {

enum BasePathKey {
  PATH_START = 0,
  DIR_CURRENT,  // The current directory.
  DIR_EXE,      // The directory of FILE_EXE.
  DIR_MODULE,   // Same as DIR_EXE here.
  DIR_TEMP,     // $TMPDIR or /tmp.
  DIR_HOME,     // $HOME.
  FILE_EXE,     // The running executable (/proc/self/exe).
  FILE_MODULE,  // Same as FILE_EXE here.
  PATH_END
};

}  // namespace base

#endif  // BASE_BASE_PATHS_H_

// Kills every process named as its own executable file and ends with 0:
// reaching the end shows the call spared the caller.

#include <filesystem>

#include "platform/kill_process.h"

int main() {
  platform::KillProcessesByName(
      std::filesystem::read_symlink("/proc/self/exe").filename().string());
  return 0;
}

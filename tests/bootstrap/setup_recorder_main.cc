// Test fixture standing in for setup.exe in the bootstrap tests: records
// its arguments, its folder, the settings beside it and the archive it was
// given into the file $SETUP_RECORD, waits while the file $SETUP_HOLD
// exists (when set), then ends with the exit code $SETUP_EXIT_CODE (0 when
// unset).

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  const char* record_path = getenv("SETUP_RECORD");
  if (record_path) {
    FILE* record = fopen(record_path, "w");
    if (!record)
      return 99;
    fprintf(record, "argc=%d\n", argc);
    for (int i = 0; i < argc; ++i)
      fprintf(record, "arg=%s\n", argv[i]);
    std::string self = argv[0];
    std::string dir = self.substr(0, self.rfind('/'));
    struct stat info;
    if (stat(dir.c_str(), &info) == 0) {
      fprintf(record, "dir_mode=%o\ndir_uid=%u\n", info.st_mode & 07777,
              info.st_uid);
    }
    if (stat(self.c_str(), &info) == 0)
      fprintf(record, "self_mode=%o\n", info.st_mode & 07777);
    for (const char* name : {"settings.ini", "ca.pem"}) {
      if (stat((dir + "/" + name).c_str(), &info) == 0)
        fprintf(record, "%s_size=%lld\n", name,
                static_cast<long long>(info.st_size));
    }
    const char* prefix = "--install-archive=";
    if (argc > 1 && strncmp(argv[1], prefix, strlen(prefix)) == 0) {
      const char* archive = argv[1] + strlen(prefix);
      if (stat(archive, &info) == 0)
        fprintf(record, "archive_size=%lld\n",
                static_cast<long long>(info.st_size));
    }
    fclose(record);
  }
  const char* hold = getenv("SETUP_HOLD");
  while (hold && access(hold, F_OK) == 0)
    usleep(20 * 1000);
  const char* code = getenv("SETUP_EXIT_CODE");
  return code ? atoi(code) : 0;
}

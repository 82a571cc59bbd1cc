// setup_extract_bench <archive> <output_dir>: one ExtractArchive call, as
// setup makes it; the exit code is its result (255 for larger codes).

#include <stdio.h>

#include "base/files/file_path.h"
#include "pansuite/utils/lzma_util.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s <archive> <output_dir>\n", argv[0]);
    return 2;
  }
  uint32_t result = installer::ExtractArchive(base::FilePath(argv[1]),
                                              base::FilePath(argv[2]));
  if (result != 0)
    fprintf(stderr, "ExtractArchive: %u\n", result);
  return result > 255 ? 255 : static_cast<int>(result);
}

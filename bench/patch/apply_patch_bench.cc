// apply_patch_bench <download dir> <patch file name> <version> <game root>
// Applies one ".rz2" file under the game root and prints the wall time.

#include <chrono>
#include <cstdio>
#include <string>

#include "launcher/pack_version.h"
#include "launcher/patch_applier.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr,
            "usage: apply_patch_bench <download dir> <patch file name> "
            "<version> <game root>\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  bool ok = ApplyPatchFile(argv[2], PackVersion(argv[3]), argv[1],
                           std::string(argv[4]) + "/", nullptr);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  fprintf(stderr, "apply_patch_bench: %s in %.2f s\n",
          ok ? "applied" : "FAILED", seconds);
  return ok ? 0 : 1;
}

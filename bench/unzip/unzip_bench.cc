// Times one unpack by the worker's own extraction path.
//
//   unzip_bench job <source_dir> <output_dir>
//     runs the unpack job of QVUnZip (UnZipFullBagTask on its
//     "UnpackFullBagProcess" thread, every reply built and posted) and
//     waits for it; needs 7za.dll in the current directory.
//   unzip_bench kit <archive> <output_dir>
//     the extraction kit alone, with the job's progress arithmetic.
//
// Prints the wall time, the number of progress callbacks and the result.

#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>

#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "child_unzipfull/unpack_steps.h"
#include "child_unzipfull/unzip_full_bag_task.h"
#include "components/archive/bit7z/bit7z.h"
#include "fetra/src/content/common/worker_messages.h"

namespace {

int RunJob(const char* source, const char* output) {
  base::MessageLoop loop;
  UnZipParams params;
  params.routing_id = 1;
  params.source_dir = base::UTF8ToUTF16(source);
  params.output_dir = base::UTF8ToUTF16(output);
  {
    // Destruction waits for the job; the replies it posted stay queued.
    unzip::UnZipFullBagTask task(params);
  }
  base::RunLoop().RunUntilIdle();
  return 0;
}

int RunKit(const char* archive, const char* output) {
  uint64_t total = 0;
  uint64_t calls = 0;
  float last = 0;
  try {
    bit7z::Bit7zLibrary library("./7za.dll");
    bit7z::BitExtractor extractor(library, bit7z::BitFormat::SevenZip);
    extractor.setOverwriteMode(bit7z::OverwriteMode::Overwrite);
    extractor.setTotalCallback([&](uint64_t value) { total = value; });
    extractor.setProgressCallback([&](uint64_t done) {
      ++calls;
      last = unzip::UnpackProgress(done, total);
      return true;
    });
    extractor.extract(archive, output);
  } catch (const bit7z::BitException& e) {
    fprintf(stderr, "failed (%d): %s\n", e.code(), e.what());
    return 1;
  }
  printf("total %llu bytes, %llu progress calls, last %.4f\n",
         static_cast<unsigned long long>(total),
         static_cast<unsigned long long>(calls), last);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 ||
      (strcmp(argv[1], "job") != 0 && strcmp(argv[1], "kit") != 0)) {
    fprintf(stderr, "usage: %s job|kit <source> <output_dir>\n", argv[0]);
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  int rc = strcmp(argv[1], "job") == 0 ? RunJob(argv[2], argv[3])
                                       : RunKit(argv[2], argv[3]);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  printf("%s: %.2f s\n", argv[1], seconds);
  return rc;
}

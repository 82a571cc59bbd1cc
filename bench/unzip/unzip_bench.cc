// Times one unpack by the worker's own extraction path.
//
//   unzip_bench job <source_dir> <output_dir>
//     runs the unpack job of QVUnZip (UnZipFullBagTask on its
//     "UnpackFullBagProcess" thread, every reply built and posted) and
//     waits for it; needs 7za.dll in the current directory.
//   unzip_bench kit <archive> <output_dir>
//     the extraction kit alone, with the job's progress arithmetic.
//   unzip_bench bound <archive> <output_dir> [candidates]
//     the least time any parallel unpack can take: the archive's data is
//     cut wherever its streams allow, and each of the `candidates` (default
//     3) costliest pieces is unpacked alone, on one decoding thread, by the
//     engine's own path (decoder, queue, writer, CRC) as an archive holding
//     just that piece would be; prints the longest as "bound: S s".
//
// Prints the wall time, the number of progress callbacks and the result.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "child_unzipfull/unpack_steps.h"
#include "child_unzipfull/unzip_full_bag_task.h"
#include "components/archive/bit7z/bit7z.h"
#include "components/archive/engine/archive_layout.h"
#include "components/archive/engine/parallel_extractor.h"
#include "components/archive/engine/volume_stream.h"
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

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                       start)
      .count();
}

class NoProgress final : public sevenzip::IExtractCallback {
 public:
  void SetTotal(uint64_t) override {}
  bool SetCompleted(uint64_t) override { return true; }
  void OnItemBegin(const char*) override {}
};

// An archive of `piece` alone: one folder holding one file with its data.
sevenzip::ArchiveLayout LayoutOfPiece(const sevenzip::ArchiveLayout& layout,
                                      const sevenzip::DecodeJob& piece) {
  sevenzip::ArchiveLayout alone;
  alone.parallel = true;
  alone.total_bytes = piece.unpack_size;
  sevenzip::FolderLayout folder;
  folder.chain = layout.folders[piece.folder].chain;
  folder.chain.back().unpack_size = piece.unpack_size;
  folder.pack_offset = piece.pack_offset;
  folder.pack_size = piece.pack_size;
  folder.unpack_size = piece.unpack_size;
  folder.stream_count = 1;
  alone.folders.push_back(folder);
  sevenzip::StreamLayout stream;
  stream.size = piece.unpack_size;
  alone.streams.push_back(stream);
  sevenzip::ItemLayout item;
  item.name = "piece.bin";
  item.has_stream = true;
  item.perm = 0644;
  alone.items.push_back(item);
  return alone;
}

int RunBound(const char* archive, const char* output, size_t candidates) {
  sevenzip::VolumeStream stream;
  sevenzip::ArchiveLayout layout;
  std::string error;
  if (stream.Open(archive, &error) != sevenzip::kOk ||
      sevenzip::ReadArchiveLayout(&stream, &layout, &error) != sevenzip::kOk) {
    fprintf(stderr, "cannot read %s: %s\n", archive, error.c_str());
    return 1;
  }
  if (!layout.parallel) {
    fprintf(stderr, "%s is not unpacked in parallel\n", archive);
    return 1;
  }
  // A target of one byte cuts at every point the streams allow.
  std::vector<sevenzip::DecodeJob> pieces;
  sevenzip::PlanDecodeJobs(layout, &stream, 1, &pieces);
  sevenzip::OrderJobsByCost(&pieces);
  double longest = 0;
  for (size_t i = 0; i < std::min(candidates, pieces.size()); ++i) {
    const sevenzip::ArchiveLayout alone = LayoutOfPiece(layout, pieces[i]);
    NoProgress progress;
    const auto start = std::chrono::steady_clock::now();
    if (sevenzip::ExtractLayout(alone, &stream, output,
                                sevenzip::kOverwriteAll, &progress, 1,
                                &error) != sevenzip::kOk) {
      fprintf(stderr, "piece %zu failed: %s\n", i, error.c_str());
      return 1;
    }
    const double seconds = SecondsSince(start);
    printf("piece %zu of %zu: folder %zu at %llu, %llu bytes (%llu packed): "
           "%.2f s\n",
           i + 1, pieces.size(), pieces[i].folder,
           static_cast<unsigned long long>(pieces[i].unpack_offset),
           static_cast<unsigned long long>(pieces[i].unpack_size),
           static_cast<unsigned long long>(pieces[i].pack_size), seconds);
    longest = std::max(longest, seconds);
  }
  printf("bound: %.2f s\n", longest);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool bound = argc >= 4 && strcmp(argv[1], "bound") == 0;
  if ((argc != 4 && !(bound && argc == 5)) ||
      (strcmp(argv[1], "job") != 0 && strcmp(argv[1], "kit") != 0 && !bound)) {
    fprintf(stderr,
            "usage: %s job|kit <source> <output_dir>\n"
            "       %s bound <archive> <output_dir> [candidates]\n",
            argv[0], argv[0]);
    return 2;
  }
  if (bound)
    return RunBound(argv[2], argv[3], argc == 5 ? strtoul(argv[4], nullptr, 10)
                                                : 3);
  auto start = std::chrono::steady_clock::now();
  int rc = strcmp(argv[1], "job") == 0 ? RunJob(argv[2], argv[3])
                                       : RunKit(argv[2], argv[3]);
  printf("%s: %.2f s\n", argv[1], SecondsSince(start));
  return rc;
}

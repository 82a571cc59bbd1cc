#include "components/archive/engine/parallel_extractor.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/threading/thread_start.h"
#include "components/archive/engine/chain_decoder.h"
#include "components/archive/engine/chunk_queue.h"
#include "components/archive/engine/folder_reader.h"
#include "components/archive/engine/output_tree.h"
#include "components/archive/engine/volume_stream.h"

namespace sevenzip {

namespace {

// Decoded bytes handed from a decoding thread to the writer at a time.
constexpr size_t kChunkSize = 1 << 20;
// Chunks of one decoding thread that may wait for the writer.
constexpr size_t kChunksWaitingPerThread = 2;
// Packed bytes read at a time.
constexpr size_t kReadSize = 1 << 20;
// Progress is reported after at least this many new bytes.
constexpr uint64_t kProgressStep = 1 << 20;
// Dictionaries of all decoding threads together stay below this.
constexpr uint64_t kDictionaryBudget = 1ull << 30;
// Jobs are cut to about this many unpacked bytes at most.
constexpr uint64_t kMaxJobSize = 32ull << 20;
constexpr uint64_t kMinJobSize = 1ull << 20;

// One LZMA2 chunk header.
struct Lzma2Chunk {
  bool end = false;
  bool lzma = false;
  bool resets_dictionary = false;
  bool has_properties = false;
  uint64_t header_size = 0;
  uint64_t pack_size = 0;
  uint64_t unpack_size = 0;
};

bool ParseLzma2Chunk(const uint8_t* h, size_t available, Lzma2Chunk* chunk) {
  if (available < 1)
    return false;
  const uint8_t control = h[0];
  if (control == 0x00) {
    chunk->end = true;
    chunk->header_size = 1;
    return true;
  }
  if (control == 0x01 || control == 0x02) {
    if (available < 3)
      return false;
    chunk->resets_dictionary = control == 0x01;
    chunk->header_size = 3;
    chunk->pack_size = chunk->unpack_size = ((h[1] << 8) | h[2]) + 1u;
    return true;
  }
  if (control < 0x80)
    return false;
  const int reset = (control >> 5) & 3;
  chunk->lzma = true;
  chunk->resets_dictionary = reset == 3;
  chunk->has_properties = reset >= 2;
  chunk->header_size = chunk->has_properties ? 6 : 5;
  if (available < chunk->header_size)
    return false;
  chunk->unpack_size =
      ((static_cast<uint64_t>(control & 0x1F) << 16) | (h[1] << 8) | h[2]) + 1;
  chunk->pack_size = ((h[3] << 8) | h[4]) + 1u;
  return true;
}

// Finds where a bare LZMA2 stream may be cut: chunks that reset the
// dictionary and after which the first LZMA chunk brings its properties.
// Each point is (packed offset, unpacked offset) within the folder; the
// stream end is returned in `*end`.
bool FindLzma2CutPoints(const FolderLayout& folder,
                        VolumeStream* stream,
                        std::vector<std::pair<uint64_t, uint64_t>>* points,
                        std::pair<uint64_t, uint64_t>* end) {
  uint64_t pack = 0, unpack = 0;
  bool pending = false;
  std::pair<uint64_t, uint64_t> pending_point;
  for (;;) {
    uint8_t header[6];
    const size_t available =
        static_cast<size_t>(std::min<uint64_t>(6, folder.pack_size - pack));
    Lzma2Chunk chunk;
    if (available == 0 ||
        !stream->ReadAt(folder.pack_offset + static_cast<int64_t>(pack), header,
                        available) ||
        !ParseLzma2Chunk(header, available, &chunk)) {
      return false;
    }
    if (chunk.end)
      break;
    if (chunk.lzma) {
      if (pending && chunk.has_properties && pack != pending_point.first)
        points->push_back(pending_point);
      pending = false;
      if (chunk.resets_dictionary && pack != 0)
        points->push_back({pack, unpack});
    } else if (chunk.resets_dictionary && !pending && pack != 0) {
      pending = true;
      pending_point = {pack, unpack};
    }
    pack += chunk.header_size + chunk.pack_size;
    unpack += chunk.unpack_size;
    if (pack >= folder.pack_size)
      return false;
  }
  if (pending)
    points->push_back(pending_point);
  *end = {pack, unpack};
  return unpack == folder.unpack_size;
}

uint64_t DictionarySize(const Method& method) {
  if (method.kind == Method::kLzma2 && method.props.size() == 1) {
    const uint8_t p = method.props[0];
    if (p >= 40)
      return 0xFFFFFFFFu;
    return static_cast<uint64_t>(2 | (p & 1)) << (p / 2 + 11);
  }
  // PPMd's model memory, the size it is packed with.
  if ((method.kind == Method::kLzma || method.kind == Method::kPpmd) &&
      method.props.size() == 5) {
    return method.props[1] | (method.props[2] << 8) | (method.props[3] << 16) |
           (static_cast<uint64_t>(method.props[4]) << 24);
  }
  return 0;
}

// The first failure of any decoding thread.
class FirstError {
 public:
  void Set(Result result, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (result_ != kOk)
      return;
    result_ = result;
    text_ = text;
  }
  Result Get(std::string* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (result_ != kOk)
      *text = text_;
    return result_;
  }

 private:
  std::mutex mutex_;
  Result result_ = kOk;
  std::string text_;
};

// Runs jobs, taken in order from a shared counter, on one thread: producer
// `index` of the queue.
class Decoder {
 public:
  Decoder(const ArchiveLayout& layout,
          VolumeStream* stream,
          const std::vector<DecodeJob>& jobs,
          std::atomic<size_t>* next_job,
          ChunkQueue* queue,
          size_t index,
          FirstError* error)
      : layout_(layout),
        stream_(stream),
        jobs_(jobs),
        next_job_(next_job),
        queue_(queue),
        index_(index),
        error_(error) {}

  void Run() {
    for (;;) {
      const size_t index = next_job_->fetch_add(1);
      if (index >= jobs_.size() || !RunJob(jobs_[index]))
        break;
    }
    queue_->ProducerDone();
  }

 private:
  bool Fail(const DecodeJob& job, const char* what) {
    error_->Set(kDataError, "folder " + std::to_string(job.folder) + ": " +
                                what + " at unpacked offset " +
                                std::to_string(job.unpack_offset));
    queue_->Cancel();
    return false;
  }

  // A folder that FolderReader decodes (it is always one job).
  bool RunFolderReaderJob(const DecodeJob& job) {
    FolderReader reader;
    std::string error;
    if (!reader.Open(stream_, layout_.folders[job.folder], &error))
      return Fail(job, error.c_str());
    for (uint64_t produced = 0; produced < job.unpack_size;) {
      DecodedChunk chunk;
      const size_t size = static_cast<size_t>(
          std::min<uint64_t>(kChunkSize, job.unpack_size - produced));
      chunk.data.reset(new uint8_t[size]);
      if (!reader.Read(chunk.data.get(), size, &error))
        return Fail(job, error.c_str());
      produced += size;
      if (!Emit(job, produced - size, size, &chunk))
        return false;
    }
    return true;
  }

  bool RunJob(const DecodeJob& job) {
    const FolderLayout& folder = layout_.folders[job.folder];
    if (folder.chain.back().kind == Method::kPpmd)
      return RunFolderReaderJob(job);
    std::vector<Method> chain = folder.chain;
    if (job.add_end_marker)
      chain.back().unpack_size = job.unpack_size;
    // One decoder serves all jobs of the thread, keeping its dictionary.
    if (!decoder_.Init(chain))
      return Fail(job, "unsupported coder properties");
    if (input_.empty())
      input_.resize(kReadSize);
    uint64_t read = 0, produced = 0;
    bool marker_fed = !job.add_end_marker;
    const uint8_t* in = nullptr;
    size_t in_left = 0;
    DecodedChunk chunk;
    size_t chunk_size = 0, chunk_fill = 0;
    static const uint8_t kEndMarker = 0x00;
    while (produced < job.unpack_size) {
      if (in_left == 0) {
        if (read < job.pack_size) {
          const size_t want = static_cast<size_t>(
              std::min<uint64_t>(kReadSize, job.pack_size - read));
          if (!stream_->ReadAt(job.pack_offset + static_cast<int64_t>(read),
                               input_.data(), want)) {
            return Fail(job, "cannot read the packed data");
          }
          read += want;
          in = input_.data();
          in_left = want;
        } else if (!marker_fed) {
          marker_fed = true;
          in = &kEndMarker;
          in_left = 1;
        }
      }
      const bool finished = read == job.pack_size && marker_fed;
      if (!chunk.data) {
        chunk_size = static_cast<size_t>(
            std::min<uint64_t>(kChunkSize, job.unpack_size - produced));
        chunk.data.reset(new uint8_t[chunk_size]);
        chunk_fill = 0;
      }
      uint8_t* out = chunk.data.get() + chunk_fill;
      size_t out_left = chunk_size - chunk_fill;
      const size_t before = in_left + out_left;
      bool end = false;
      if (!decoder_.Decode(&in, &in_left, &out, &out_left, finished, &end))
        return Fail(job, "damaged data");
      const size_t made = chunk_size - chunk_fill - out_left;
      chunk_fill += made;
      produced += made;
      if (chunk_fill == chunk_size) {
        if (!Emit(job, produced - chunk_fill, chunk_fill, &chunk))
          return false;
      }
      if (produced < job.unpack_size &&
          (end || (finished && in_left + out_left == before))) {
        return Fail(job, "unexpected end of data");
      }
    }
    return true;
  }

  // Hands the chunk starting at `offset` of the job to the writer, with the
  // CRC of each file's piece of it.
  bool Emit(const DecodeJob& job,
            uint64_t offset,
            size_t size,
            DecodedChunk* chunk) {
    const FolderLayout& folder = layout_.folders[job.folder];
    const uint64_t begin = job.unpack_offset + offset;
    const uint64_t end = begin + size;
    auto first = layout_.streams.begin() + folder.first_stream;
    auto last = first + folder.stream_count;
    auto it = std::upper_bound(
        first, last, begin,
        [](uint64_t value, const StreamLayout& s) { return value < s.offset; });
    if (it != first)
      --it;
    for (; it != last && it->offset < end; ++it) {
      const uint64_t from = std::max(begin, it->offset);
      const uint64_t to = std::min(end, it->offset + it->size);
      if (to <= from)
        continue;
      DecodedChunk::Piece piece;
      piece.stream = static_cast<size_t>(it - layout_.streams.begin());
      piece.file_offset = from - it->offset;
      piece.chunk_offset = static_cast<size_t>(from - begin);
      piece.size = static_cast<size_t>(to - from);
      piece.crc =
          static_cast<uint32_t>(crc32(0, chunk->data.get() + piece.chunk_offset,
                                      static_cast<uInt>(piece.size)));
      chunk->pieces.push_back(piece);
    }
    chunk->producer = index_;
    const bool pushed = queue_->Push(std::move(*chunk));
    *chunk = DecodedChunk();
    return pushed;
  }

  const ArchiveLayout& layout_;
  VolumeStream* stream_;
  const std::vector<DecodeJob>& jobs_;
  std::atomic<size_t>* next_job_;
  ChunkQueue* queue_;
  const size_t index_;
  FirstError* error_;
  ChainDecoder decoder_;
  std::vector<uint8_t> input_;
};

// Writes what the decoders produce, on the calling thread: the only user of
// the output tree and of the callback.
class Writer {
 public:
  Writer(const ArchiveLayout& layout,
         OutputTree* tree,
         IExtractCallback* callback,
         std::string* error)
      : layout_(layout), tree_(tree), callback_(callback), error_(error) {}

  ~Writer() {
    for (auto& entry : open_)
      tree_->Abandon(&entry.second->file);
  }

  Result Consume(const DecodedChunk& chunk) {
    for (const DecodedChunk::Piece& piece : chunk.pieces) {
      const StreamLayout& s = layout_.streams[piece.stream];
      Result result = AnnounceThrough(s.item + 1);
      if (result != kOk)
        return result;
      std::unique_ptr<OpenFile>& file = open_[piece.stream];
      if (!file) {
        file = std::make_unique<OpenFile>();
        result = Begin(layout_.items[s.item], file.get());
        if (result != kOk) {
          open_.erase(piece.stream);
          return result;
        }
      }
      if (!file->skipped) {
        result = file->file.Write(static_cast<int64_t>(piece.file_offset),
                                  chunk.data.get() + piece.chunk_offset,
                                  piece.size, error_);
        if (result != kOk)
          return result;
      }
      file->pieces.push_back(piece);
      file->done += piece.size;
      if (file->done == s.size) {
        result = Finish(s, file.get());
        open_.erase(piece.stream);
        if (result != kOk)
          return result;
      }
      if (!Advance(piece.size))
        return kCancelled;
    }
    return kOk;
  }

  // Announces (and makes the directories and empty files of) the items
  // before `limit` not yet announced.
  Result AnnounceThrough(size_t limit) {
    for (; cursor_ < limit; ++cursor_) {
      const ItemLayout& item = layout_.items[cursor_];
      std::vector<std::string> parts;
      SplitItemPath(item.name, &parts);
      // Deletions and items naming the output folder itself ("."): nothing
      // to announce or write.
      if (item.is_anti || parts.empty())
        continue;
      std::string announced = item.name;
      while (announced.size() > 1 && announced.back() == '/')
        announced.pop_back();
      callback_->OnItemBegin(announced.c_str());
      timespec mtime = {item.mtime_sec, item.mtime_nsec};
      Result result = kOk;
      if (item.is_dir) {
        result = tree_->MakeDirectory(parts, item.has_mtime, mtime, error_);
      } else if (!item.has_stream || layout_.streams[item.stream].size == 0) {
        // The headers were refused when an empty file's CRC is not 0.
        OutputTree::PendingFile file;
        result = tree_->BeginFile(parts, item.perm, &file, error_);
        if (result == kOk)
          result = tree_->Commit(&file, item.has_mtime, mtime, error_);
      }
      if (result != kOk) {
        ++cursor_;
        return result;
      }
    }
    return kOk;
  }

  // True when every file with data was written.
  bool AllWritten() const {
    return open_.empty() && done_ == layout_.total_bytes;
  }

 private:
  struct OpenFile {
    OutputTree::PendingFile file;
    // An item naming the output folder itself (".") has no place in the
    // tree: its data is checked but not written.
    bool skipped = false;
    std::vector<DecodedChunk::Piece> pieces;
    uint64_t done = 0;
  };

  Result Begin(const ItemLayout& item, OpenFile* file) {
    std::vector<std::string> parts;
    SplitItemPath(item.name, &parts);
    if (parts.empty()) {
      file->skipped = true;
      return kOk;
    }
    return tree_->BeginFile(parts, item.perm, &file->file, error_);
  }

  Result Finish(const StreamLayout& s, OpenFile* file) {
    const ItemLayout& item = layout_.items[s.item];
    std::sort(file->pieces.begin(), file->pieces.end(),
              [](const DecodedChunk::Piece& a, const DecodedChunk::Piece& b) {
                return a.file_offset < b.file_offset;
              });
    uLong crc = 0;
    for (const DecodedChunk::Piece& piece : file->pieces)
      crc = crc32_combine64(crc, piece.crc, static_cast<z_off64_t>(piece.size));
    if (s.has_crc && crc != s.crc) {
      tree_->Abandon(&file->file);
      *error_ = item.name + ": CRC mismatch";
      return kDataError;
    }
    if (file->skipped)
      return kOk;
    return tree_->Commit(&file->file, item.has_mtime,
                         timespec{item.mtime_sec, item.mtime_nsec}, error_);
  }

  // Counts `size` new bytes and reports them. The full total is never
  // reported from here: it means "done and verified" and is sent last.
  bool Advance(size_t size) {
    done_ += size;
    if (done_ >= layout_.total_bytes || done_ - reported_ < kProgressStep)
      return true;
    reported_ = done_;
    if (callback_->SetCompleted(done_))
      return true;
    *error_ = "cancelled";
    return false;
  }

  const ArchiveLayout& layout_;
  OutputTree* tree_;
  IExtractCallback* callback_;
  std::string* error_;
  size_t cursor_ = 0;
  std::unordered_map<size_t, std::unique_ptr<OpenFile>> open_;
  uint64_t done_ = 0;
  uint64_t reported_ = 0;
};

}  // namespace

bool PlanDecodeJobs(const ArchiveLayout& layout,
                    VolumeStream* stream,
                    uint64_t target_size,
                    std::vector<DecodeJob>* jobs) {
  for (size_t f = 0; f < layout.folders.size(); ++f) {
    const FolderLayout& folder = layout.folders[f];
    DecodeJob whole;
    whole.folder = f;
    whole.pack_offset = folder.pack_offset;
    whole.pack_size = folder.pack_size;
    whole.unpack_size = folder.unpack_size;
    std::vector<std::pair<uint64_t, uint64_t>> points;
    std::pair<uint64_t, uint64_t> end;
    if (folder.unpack_size <= target_size || folder.chain.size() != 1 ||
        folder.chain[0].kind != Method::kLzma2 ||
        !FindLzma2CutPoints(folder, stream, &points, &end) || points.empty()) {
      jobs->push_back(whole);
      continue;
    }
    points.push_back(end);
    std::pair<uint64_t, uint64_t> start = {0, 0};
    for (size_t i = 0; i < points.size(); ++i) {
      const bool last = i + 1 == points.size();
      if (!last && points[i].second - start.second < target_size)
        continue;
      DecodeJob job;
      job.folder = f;
      job.pack_offset = folder.pack_offset + static_cast<int64_t>(start.first);
      job.pack_size = points[i].first - start.first;
      job.unpack_offset = start.second;
      job.unpack_size = points[i].second - start.second;
      job.add_end_marker = true;
      jobs->push_back(job);
      start = points[i];
    }
  }
  return true;
}

void OrderJobsByCost(std::vector<DecodeJob>* jobs) {
  std::stable_sort(
      jobs->begin(), jobs->end(), [](const DecodeJob& a, const DecodeJob& b) {
        return a.pack_size + a.unpack_size > b.pack_size + b.unpack_size;
      });
}

unsigned DecodeThreadsFor(const ArchiveLayout& layout) {
  cpu_set_t set;
  unsigned cpus = 0;
  if (sched_getaffinity(0, sizeof(set), &set) == 0)
    cpus = static_cast<unsigned>(CPU_COUNT(&set));
  if (cpus == 0)
    cpus = std::max(1u, std::thread::hardware_concurrency());
  uint64_t dictionary = 0;
  for (const FolderLayout& folder : layout.folders) {
    for (const Method& method : folder.chain) {
      // PPMd takes all of its model memory, whatever the data's size.
      const uint64_t size =
          method.kind == Method::kPpmd
              ? DictionarySize(method)
              : std::min(DictionarySize(method), folder.unpack_size);
      dictionary = std::max(dictionary, size);
    }
  }
  const uint64_t per_thread =
      dictionary + (kChunksWaitingPerThread + 1) * kChunkSize + kReadSize;
  const uint64_t fit = std::max<uint64_t>(1, kDictionaryBudget / per_thread);
  // One thread more than there are cores. Blocks of easily packed data
  // decode quickly: with a thread per core they would all be decoded after
  // the costliest blocks (which start first), on every core at once and
  // faster than the one writing thread writes, so their writing would come
  // after everything else. The extra thread decodes them while the costly
  // blocks are still being decoded, at the same total processor time.
  return static_cast<unsigned>(std::min<uint64_t>(cpus + 1, fit));
}

Result ExtractLayout(const ArchiveLayout& layout,
                     VolumeStream* stream,
                     const std::string& output_dir,
                     OverwriteMode mode,
                     IExtractCallback* callback,
                     unsigned threads,
                     std::string* error) {
  threads = std::max(1u, threads);
  // Enough jobs to keep every thread busy until near the end.
  const uint64_t target = std::clamp<uint64_t>(
      layout.total_bytes / (threads * 4ull), kMinJobSize, kMaxJobSize);
  std::vector<DecodeJob> jobs;
  PlanDecodeJobs(layout, stream, target, &jobs);
  OrderJobsByCost(&jobs);

  OutputTree tree;
  Result result = tree.Open(output_dir, mode, error);
  if (result != kOk)
    return result;
  callback->SetTotal(layout.total_bytes);

  const unsigned workers =
      static_cast<unsigned>(std::min<size_t>(threads, jobs.size()));
  ChunkQueue queue(kChunksWaitingPerThread, workers);
  FirstError decode_error;
  std::atomic<size_t> next_job{0};
  std::vector<std::unique_ptr<Decoder>> decoders;
  std::vector<std::thread> running;
  for (unsigned i = 0; i < workers; ++i) {
    decoders.push_back(std::make_unique<Decoder>(
        layout, stream, jobs, &next_job, &queue, i, &decode_error));
    running.push_back(base::StartThread(&Decoder::Run, decoders.back().get()));
  }
  {
    Writer writer(layout, &tree, callback, error);
    DecodedChunk chunk;
    while (queue.Pop(&chunk)) {
      result = writer.Consume(chunk);
      if (result != kOk) {
        queue.Cancel();
        break;
      }
    }
    for (std::thread& thread : running)
      thread.join();
    std::string decode_text;
    if (result == kOk) {
      result = decode_error.Get(&decode_text);
      if (result != kOk)
        *error = decode_text;
    }
    if (result == kOk)
      result = writer.AnnounceThrough(layout.items.size());
    if (result == kOk && !writer.AllWritten()) {
      *error = "the archive's data ended early";
      result = kDataError;
    }
  }
  if (result != kOk)
    return result;
  result = tree.FinishDirectories(error);
  if (result != kOk)
    return result;
  if (!callback->SetCompleted(layout.total_bytes)) {
    *error = "cancelled";
    return kCancelled;
  }
  return kOk;
}

}  // namespace sevenzip

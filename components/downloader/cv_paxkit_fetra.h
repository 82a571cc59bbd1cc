// CvPaxkitFetra.dll: the download engine of the download worker.
//
// Usage (the worker links the library at load time):
//
//   class Callback : public CvPaxkitFetra::ICvPaxkitDownloadListener {
//    public:
//     void onProgress(const char* json) const override { ... }
//     void onFinish(const char* json, int reserved) const override { ... }
//   };
//   static const Callback kCallback;
//
//   CvPaxkitFetra::ICvPaxkitDownloadInterface* inst =
//       CvPaxkitFetra::ICvPaxkitDownloadInterface::getDLInst();
//   if (inst) {
//     inst->setDownloadListener(&kCallback);   // first virtual operation
//     inst->sendCommand(request_json);         // second virtual operation
//   }
//
// getDLInst() returns one process-wide engine (never destroyed by the caller;
// it stops its thread when the process exits). Both operations may be called
// from any thread, also from inside a listener callback. The listener must
// outlive the engine's use of it; it is called only on the engine's own
// thread, one report at a time, never concurrently.
//
// COMMANDS (NUL-terminated UTF-8 JSON objects, member "methodId"):
//
//   "download"           a download request; queued behind a request that is
//                        still running. Members read (all others ignored):
//                          "threadnum"  parallel transfers (text or number;
//                                       1..16, anything else means 4)
//                          "rootpath"   destination directory (created)
//                          "rooturl"    base URL; each entry is fetched from
//                                       rooturl + targeturl
//                          "chf"        hash kind, "md5" (the only one)
//                          "downfile"   array of entries:
//                            "targeturl" URL path below rooturl
//                            "filepath"  destination below rootpath ("/" or
//                                        "\" separated, relative, no "..")
//                            "size"      whole file: its size in bytes
//                                        (optional; a number or decimal
//                                        text; anything but a byte count
//                                        refuses the entry)
//                            "first", "last"  a part: the byte range
//                                        [first, last) of the remote file
//                            "hash"      MD5 of the file or part (hex)
//   "downloadqueueclear" drops every queued request that has not started.
//   "downloadcancel"     stops the running request at once. When the command
//                        returns, no further report of that request is
//                        delivered (it waits for a report being delivered
//                        at that moment, so do not send it while holding a
//                        lock that the listener takes). Partial data is kept
//                        for a later resume; queued requests stay queued.
//
//   sendCommand returns 0 when the command was taken, -1 for a JSON object
//   with another "methodId" (ignored). A text that is not a JSON object with
//   a text "methodId" counts as a broken "download" request: like any
//   malformed request it is queued and answered with a failed
//   "__DOWNLOAD_END__" report (and no other report).
//
// REPORTS (NUL-terminated UTF-8 JSON objects, one line each):
//
//   onProgress, a few times per second while files are transferred, and once
//   when the transfers end:
//     {"progress":0.25,"speed":1048576,"bytes":268435456,"size":1073741824,
//      "cost":3.5}
//     progress  fraction of "size" done (0..1)
//     speed     bytes per second over the last two seconds (int32)
//     bytes     bytes of the files being fetched that are on disk (int64)
//     size      bytes of all files being fetched (int64); files that the
//               local check found complete are not counted
//     cost      seconds since the transfers began (double)
//
//   onFinish (second argument always 0), in this order for one request:
//     {"filepath":"__DOWNLOAD_LOCAL_CHECK__"}   the local check begins
//     {"filepath":"","via":"disk","size":S,"bytes":B}
//                 local check progress: B of S bytes of the request examined
//     {"filepath":"a/b.pak","via":"disk","size":S,"bytes":B}
//                 the file is already on disk with the right MD5; it is done
//     {"filepath":"a/b.pak","error":"..."}     an entry that cannot be
//                 fetched at all (unsafe path, duplicate); may come here too
//     {"filepath":"__DOWNLOAD_REQUEST_START__"} the transfers begin
//     {"filepath":"a/b.pak"}                    one file (or part) is done
//     {"filepath":"a/b.pak","error":"..."}     one file (or part) failed
//     {"filepath":"__DOWNLOAD_END__","finished":true,"error":"",
//      "count":N,"failed":0}                    every entry is done
//     {"filepath":"__DOWNLOAD_END__","finished":false,"error":"...",
//      "count":N,"failed":F}                    some entry failed, or the
//                                               request was malformed
//   "filepath" of a file report is the entry's "filepath" as requested.
//   File error texts: "HTTP 404 for <url>", "md5 mismatch for <filepath>:
//   expected <hash>, got <md5>", "refused file path (<why>): <filepath>",
//   "bad size <json> for <filepath>", "server sent more than <size> bytes
//   for <url>",
//   "<network error> for <url> (gave up: no new data from the server for
//   30 s)", "no data from the server for 30 s for <url>", "cannot write
//   ...".
//   The end report's error is the one file error, or "<F> of <N> files
//   failed, first: <error>".
//
// Network errors (refused or reset connections, time-outs, a body cut short,
// 5xx, 408, 429) are retried after 0.5, 1, 2, 4, then 8 s, resuming from the
// data received, for as long as the entry got further within the last 30 s;
// its last try falls at the end of those 30 s, so an outage shorter than that
// fails nothing. Other HTTP error statuses fail the file at once. An attempt
// that gets no byte for 30 s ends its entry alone, and the next entry takes
// its place. Once no entry got further and none was done for 30 s, an entry
// whose attempt fails gives up at once: a server that fails everything ends
// the request soon after 30 s, each entry tried at least once. An entry
// waiting for its retry keeps its place among the "threadnum" parallel
// transfers (so a failing server gets at most "threadnum" requests at a
// time, each retry later than the one before) and holds no open file
// meanwhile.
//
// Files are written to "<rootpath>/<filepath>.part" and renamed into place
// once their MD5 matches; an interrupted file resumes from its ".part" data.
// A ".part" file that would stay empty is removed. A link, a FIFO or a
// folder where the engine writes a file (a destination, a ".part" file or its
// ".part.prefix" record) is removed, never followed or waited on.
// Redirects are followed (five at most); a transfer that starts on https is
// not followed to plain http. TLS peers are always verified, against the CA
// file named by "ca_file" in section [common] of settings.ini beside the
// running executable when set.

#ifndef COMPONENTS_DOWNLOADER_CV_PAXKIT_FETRA_H_
#define COMPONENTS_DOWNLOADER_CV_PAXKIT_FETRA_H_

#define CVPAXKIT_EXPORT __attribute__((visibility("default")))

namespace CvPaxkitFetra {

// Receives the engine's reports. Implemented by the engine's user.
class CVPAXKIT_EXPORT ICvPaxkitDownloadListener {
 public:
  // A progress report (JSON text above).
  virtual void onProgress(const char* json) const = 0;
  // A phase, file or end report (JSON text above); `reserved` is always 0.
  virtual void onFinish(const char* json, int reserved) const = 0;

 protected:
  ~ICvPaxkitDownloadListener() = default;
};

class CVPAXKIT_EXPORT ICvPaxkitDownloadInterface {
 public:
  // The process-wide engine, created on first call; null when the engine
  // could not be set up.
  static ICvPaxkitDownloadInterface* getDLInst();

  // Registers the one listener of the process (null stops the reports).
  virtual void setDownloadListener(
      const ICvPaxkitDownloadListener* listener) = 0;
  // Takes one command (JSON text above). See the return values above.
  virtual int sendCommand(const char* json) = 0;

 protected:
  ~ICvPaxkitDownloadInterface() = default;
};

}  // namespace CvPaxkitFetra

#endif  // COMPONENTS_DOWNLOADER_CV_PAXKIT_FETRA_H_

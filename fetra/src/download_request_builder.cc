/*
 * Builds the JSON "download" command text that the downloader receives, for each download type.
 * Each Build* entry point fetches a version list over HTTP, turns its files into entries with
 * AppendFileEntries, and wraps them with FinishChunk, which puts the header from FillRequestHeader
 * in front and closes the array. Server-list types go through ComposeFromServerList, which may
 * swap in an older saved list under KeepOlderApplies and saves the current list's name unless the
 * older one was taken. The JSON type goes through ComposeFromJsonList. All of them read the
 * FetraDownloadConfig singleton, and a failed list leaves an empty request with a failure text
 * built by ListFailureText.
 */
#include "fetra/src/download_request_builder.h"

#include <iostream>
#include <limits>

#include "base/strings/string_number_conversions.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/version.h"
#include "fetra/src/content/common/worker_messages.h"
#include "fetra/src/fetra_download_config.h"
#include "fetra/src/fetra_download_state.h"
#include "fetra/src/http_get.h"
#include "fetra/src/json_values.h"
#include "fetra/src/send_msg_to_server_delegate.h"

namespace fetra {

namespace {

// The request header; "{0}" to "{4}" are filled in this order.
const char kRequestHeader[] =
    "{\n"
    "      \"methodId\":\"download\",\n"
    "      \"projectid\":\"qv2\",\n"
    "      \"downloadid\":\"{0}\",\n"
    "      \"logopen\":\"{1}\",\n"
    "      \"threadnum\":\"{2}\",\n"
    "      \"type\":\"patch\",\n"
    "      \"rootpath\":\"{3}\",\n"
    "      \"rooturl\":\"{4}\",\n"
    "      \"chf\":\"md5\",\n"
    "      \"downfile\":[\n"
    "       ";

// Closes the downfile array and the command object; FinishChunk adds it only to the chunk that
// ends a request.
const char kRequestClose[] = "] }";

// Server-list names for the setup data request (the default type) and the fix data request (type
// 4); both are fetched under SetupDataUrl().
const char kSetupDataName[] = "qv3_setup.exe.data";
const char kFixDataName[] = "qv2fix.data";

// What the player is told when the lists give nothing to download: this,
// the list's host, and one of the reasons below or the transfer's error.
const char kListFailurePrefix[] = "下载列表不可用 ";
// kUnreadableList is used when a list body is empty or unreadable and no transfer error was
// recorded; kNoFileInList is used when a list parses to no files.
const char kUnreadableList[] = "列表无法读取";
const char kNoFileInList[] = "列表中没有文件";
const char kNoPackageInList[] = "列表中没有安装包";

// Sends the list version to the server delegate; when no delegate is installed the version is
// dropped without any other effect.
void ReportVersion(const std::string& version) {
  SendMsgToServerDelegate* delegate =
      FetraDownloadState::GetInstance()->delegate;
  if (delegate)
    delegate->SendOutput(FETRA_OUTPUT_VERSION, base::UTF8ToUTF16(version));
}

// The filter is searched for the name, not the reverse: with filter "a.pak,c.pak" the names
// "a.pak", "a" and "c.pak" pass and "b.pak" does not. An empty filter lets every name through.
bool PassesNameFilter(const std::string& name) {
  const std::string& filter = FetraDownloadConfig::GetInstance()->nameFilter;
  return filter.empty() || filter.find(name) != std::string::npos;
}

// The value written as "last" is start plus length; for start 100 and length 200 it is 300. A sum
// past int64 is clamped to the int64 maximum instead of wrapping.
int64_t PartEnd(const DownFilePart& part) {
  int64_t end = 0;
  if (__builtin_add_overflow(part.start, part.length, &end))
    return std::numeric_limits<int64_t>::max();
  return end;
}

// A size written as a JSON integer would be (digits only, no sign, no
// leading zero) that fits 64 bits is written bare; anything else is written
// as a JSON string, so that no list line changes the command's structure.
std::string SizeValue(const std::string& size) {
  // Trace: "0" and "123456" stay plain. "007" fails the leading-zero test, and "-5" and "1e3" fail
  // the digit loop. "9223372036854775808" passes both but not StringToInt64. So these four come
  // out quoted.
  bool plain = !size.empty() && (size[0] != '0' || size.size() == 1);
  for (char c : size)
    plain = plain && c >= '0' && c <= '9';
  int64_t value = 0;
  if (plain && base::StringToInt64(size, &value))
    return size;
  return "\"" + JsonEscape(size) + "\"";
}

}  // namespace

std::string FillRequestHeader(const std::string& rooturl) {
  const FetraDownloadConfig* config = FetraDownloadConfig::GetInstance();
  // The values go in one pass over the constant text, so a value that holds
  // a placeholder is never filled again.
  const std::string values[] = {
      base::NumberToString(config->downloadid),
      config->logopen ? "true" : "false",
      JsonEscape(config->threadnum),
      JsonEscape(config->rootpath),  // Backslashes come out doubled.
      JsonEscape(rooturl),
  };
  // Each round copies the text before placeholder {i}, then the value, and drops both from `rest`;
  // the first round turns the downloadid's "{0}" into its digits. The placeholders must stay in
  // the constant in index order, because each search starts after the previous one.
  std::string header;
  std::string_view rest = kRequestHeader;
  for (size_t i = 0; i < std::size(values); ++i) {
    std::string placeholder = base::StringPrintf("{%zu}", i);
    size_t pos = rest.find(placeholder);
    header.append(rest.substr(0, pos));
    header.append(values[i]);
    rest.remove_prefix(pos + placeholder.size());
  }
  header.append(rest);
  return header;
}

void AppendFileEntries(const std::vector<DownFile>& files,
                       std::string* entries,
                       int32_t* count) {
  // Each entry is appended with a trailing comma, and FinishChunk removes the last comma when it
  // closes the array. `count` is only incremented here, so callers zero it first.
  const bool split_parts = FetraDownloadConfig::GetInstance()->splitParts;
  for (const DownFile& file : files) {
    if (!PassesNameFilter(file.name))
      continue;
    const std::string name = JsonEscape(file.name);
    // A file with no parts gets a whole-file entry even when splitting is on. Each part entry
    // keeps the file name as targeturl and uses "name.id" as filepath: part "1" of dir/a.pak at
    // 100 with length 200 gives filepath dir/a.pak.1, first 100, last 300.
    if (split_parts && !file.parts.empty()) {
      for (const DownFilePart& part : file.parts) {
        base::StringAppendF(
            entries,
            "{\"targeturl\":\"%s\", \"filepath\":\"%s\", \"first\":%lld, "
            "\"last\":%lld, \"hash\":\"%s\"},",
            name.c_str(), JsonEscape(file.name + "." + part.id).c_str(),
            static_cast<long long>(part.start),
            static_cast<long long>(PartEnd(part)),
            JsonEscape(part.md5).c_str());
        ++*count;
      }
    } else {
      base::StringAppendF(
          entries,
          "{\"targeturl\":\"%s\", \"filepath\":\"%s\", \"size\":%lld, "
          "\"hash\":\"%s\"},",
          name.c_str(), name.c_str(), static_cast<long long>(file.size),
          JsonEscape(file.md5).c_str());
      ++*count;
    }
  }
}

std::string FinishChunk(std::string entries,
                        bool with_header,
                        bool close_array,
                        const std::string& rooturl) {
  // An empty chunk stays empty whatever the flags, so a request never consists of a header or a
  // closing alone.
  if (entries.empty())
    return std::string();
  // Without closing, the trailing comma stays and separates this chunk's last entry from the next
  // chunk's first.
  if (close_array)
    entries.pop_back();  // The comma after the last entry.
  // The header carries this chunk's rooturl, so in a patch set only the first version's CDN base
  // reaches the request.
  if (with_header)
    entries = FillRequestHeader(rooturl) + entries;
  if (close_array)
    entries += kRequestClose;
  return entries;
}

bool KeepOlderApplies(const std::string& bag_version,
                      const std::string& version,
                      const std::string& name,
                      const std::string& cdn_url,
                      size_t* position,
                      std::string* saved) {
  if (bag_version.empty())
    return false;
  if (name.find(version) == std::string::npos)
    return false;
  size_t p = cdn_url.find(version);
  // A version at offset 0 leaves no base to keep in front of the older version, so it is refused
  // like a missing one.
  if (p == std::string::npos || p == 0)
    return false;
  std::string older = CleanListName(bag_version);
  base::Version saved_version(older);
  base::Version current_version(version);
  if (!saved_version.IsValid() || !current_version.IsValid())
    return false;
  // Only a strictly older saved version qualifies; an equal or newer one keeps the current list.
  if (!(saved_version < current_version))
    return false;
  const std::vector<uint32_t>& s = saved_version.components();
  const std::vector<uint32_t>& c = current_version.components();
  if (s.size() != 3 || c.size() != 3)
    return false;
  // The third components are subtracted unsigned and the difference is read as int32. 1.2.3
  // against 1.2.13 gives 10 and is refused, while 1.2.3 against 1.2.9 gives 6. Across a minor
  // step, 1.2.8 against 1.3.0 gives 0 - 8, which reads as -8 and passes.
  if (static_cast<int32_t>(c[2] - s[2]) >= 10)
    return false;
  *position = p;
  *saved = older;
  return true;
}

std::string ListFailureText(const std::string& url, const std::string& reason) {
  std::string_view host = url;
  const size_t scheme_end = host.find("://");
  if (scheme_end != std::string_view::npos)
    host.remove_prefix(scheme_end + 3);
  host = host.substr(0, host.find('/'));
  return std::string(kListFailurePrefix) + std::string(host) + "：" + reason;
}

std::string ComposeFromServerList(const std::string& data_name,
                                  const std::string& url_base,
                                  int32_t* count,
                                  bool with_header,
                                  bool close_array,
                                  std::string* failure) {
  *count = 0;
  failure->clear();
  // A data_name that starts with '/' (as patch names do) leaves a doubled slash after the join.
  const std::string server_list_url = url_base + "/" + data_name;
  std::cout << server_list_url + "\n" << std::flush;
  const std::string context =
      " urlBase:" + url_base + "  dataName:" + data_name;

  std::string error;
  std::string cdn_url;
  std::string name = ReadServerList(HttpGet(server_list_url, false, {}, &error),
                                    context, &cdn_url);
  // The failure names the server list's host. A recorded transfer error, such as "HTTP 500", takes
  // precedence over the generic reason.
  if (cdn_url.empty() || name.empty()) {
    std::cerr << "CDNUrl or curVersionName failed url:" + cdn_url +
                     " versionName:" + name + "\n"
              << std::flush;
    *failure = ListFailureText(server_list_url,
                               error.empty() ? kUnreadableList : error);
    return std::string();
  }
  std::string list_url = url_base + "/" + name;
  std::string version = CleanListName(name);

  FetraDownloadConfig* config = FetraDownloadConfig::GetInstance();
  bool took_older = false;
  std::string list_text;
  size_t position = 0;
  std::string saved;
  if (KeepOlderApplies(config->bagVersion, version, name, cdn_url, &position,
                       &saved)) {
    std::string older_url = url_base + "/" + config->bagVersion;
    std::string older_text = HttpGet(older_url, true);
    if (!older_text.empty()) {
      took_older = true;
      list_text = std::move(older_text);
      cdn_url = cdn_url.substr(0, position) + saved;
      version = saved;
      name = config->bagVersion;
      list_url = older_url;
    }
  }
  // The current list's name is saved only when the older list was not taken, so a kept older list
  // stays saved for the next run.
  if (!took_older)
    SaveBagVersion(name);
  // The version is reported before the file list is fetched, so a file list that then fails still
  // leaves one version report.
  ReportVersion(version);

  std::cout << list_url + "\n" << std::flush;
  // When the older list was taken, its text is already held and is not fetched again.
  if (!took_older)
    list_text = HttpGet(list_url, true, {}, &error);
  std::vector<DownFile> files = ReadXmlFileList(list_text, context);
  if (files.empty()) {
    *failure = ListFailureText(list_url, error.empty() ? kNoFileInList : error);
    return std::string();
  }
  std::cout << "strCDNUrl:" + cdn_url + "\n" << std::flush;
  // Only the first "http:" is rewritten, and only in the CDN base that becomes rooturl; entry
  // names are untouched.
  if (config->useHttps)
    ReplaceFirst(cdn_url, "http:", "https:");

  std::string entries;
  AppendFileEntries(files, &entries, count);
  return FinishChunk(std::move(entries), with_header, close_array, cdn_url);
}

std::string ComposeFromJsonList(const std::string& name,
                                int32_t* count,
                                bool with_header,
                                bool close_array,
                                std::string* failure) {
  *count = 0;
  failure->clear();
  const std::string list_url = ListBaseUrl() + name + ".json";
  std::cout << list_url + "\n" << std::flush;
  std::string error;
  std::vector<DownFile> files =
      ReadJsonFileList(HttpGet(list_url, false, {}, &error));
  if (files.empty()) {
    *failure = ListFailureText(list_url, error.empty() ? kNoFileInList : error);
    return std::string();
  }
  // The JSON path reports no version and saves no list name. Its rooturl is the download base
  // followed directly by the name, with no slash added.
  const std::string rooturl = DownloadBaseUrl() + name;
  std::string entries;
  AppendFileEntries(files, &entries, count);
  return FinishChunk(std::move(entries), with_header, close_array, rooturl);
}

std::string BuildSetupDataRequest(int32_t* count, std::string* failure) {
  return ComposeFromServerList(kSetupDataName, SetupDataUrl(), count, true,
                               true, failure);
}

std::string BuildFixDataRequest(int32_t* count, std::string* failure) {
  return ComposeFromServerList(kFixDataName, SetupDataUrl(), count, true, true,
                               failure);
}

std::string BuildPatchRequest(int32_t* count,
                              std::vector<std::string> versions,
                              std::string* failure) {
  // The count covers the entries of every version. Patches apply one after
  // the other, so a version whose lists give nothing fails the whole set.
  *count = 0;
  failure->clear();
  std::string request;
  const size_t n = versions.size();
  const std::string url_base = PatchUrl();
  // With n == 3 the chunks get the header only, then neither, then the closing only; with n == 1
  // the single chunk gets both. An empty `versions` leaves the request empty with no failure.
  for (size_t i = 0; i < n; ++i) {
    const std::string data_name = "/patch" + versions[i] + ".rz2.data";
    int32_t chunk_count = 0;
    request +=
        ComposeFromServerList(data_name, url_base, &chunk_count,
                              n == 1 || i == 0, n == 1 || i == n - 1, failure);
    // The first failing version ends the loop, so the lists of later versions are never fetched.
    // The chunks already built are discarded along with the count.
    if (!failure->empty()) {
      *count = 0;
      return std::string();
    }
    *count += chunk_count;
  }
  return request;
}

std::string BuildMiniPackageRequest(int32_t* count, std::string* failure) {
  *count = 0;
  failure->clear();
  const std::string list_url = MiniVersionUrl();
  std::string error;
  std::string body = HttpGet(list_url, false, {}, &error);
  if (body.empty()) {
    *failure =
        ListFailureText(list_url, error.empty() ? kUnreadableList : error);
    return std::string();
  }
  std::optional<MiniPackageLine> line = ReadMiniPackageList(body);
  if (!line) {
    *failure = ListFailureText(list_url, kNoPackageInList);
    return std::string();
  }
  *count = 1;
  // The single entry is written without a trailing comma, so the closing is appended directly
  // instead of through FinishChunk.
  const std::string file_name = JsonEscape(line->file_name);
  std::string request = FillRequestHeader(MiniDownloadUrl());
  base::StringAppendF(
      &request,
      "{\"targeturl\":\"%s\", \"filepath\":\"%s\", \"size\":%s, "
      "\"hash\":\"%s\"}",
      file_name.c_str(), file_name.c_str(), SizeValue(line->size).c_str(),
      JsonEscape(line->md5).c_str());
  request += kRequestClose;
  // The package's version is reported only after the request is complete; a failed mini list
  // reports nothing.
  ReportVersion(line->version);
  return request;
}

std::string BuildFullVersionRequest(int32_t* count, std::string* failure) {
  return ComposeFromJsonList(FetchFullVersion(), count, true, true, failure);
}

std::string BuildRequestForType(int32_t type,
                                int32_t* count,
                                std::string* failure) {
  // Type 1 and any unlisted value fall through to the setup data request.
  switch (type) {
    case 4:
      return BuildFixDataRequest(count, failure);
    case 2:
      return BuildPatchRequest(
          count, FetraDownloadConfig::GetInstance()->versions, failure);
    case 5:
      return BuildMiniPackageRequest(count, failure);
    case 6:
      return BuildFullVersionRequest(count, failure);
    default:
      return BuildSetupDataRequest(count, failure);
  }
}

}  // namespace fetra

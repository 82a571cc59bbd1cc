#ifndef LAUNCHER_UPDATE_CONFIG_H_
#define LAUNCHER_UPDATE_CONFIG_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/version.h"

// The installed game version and the remote update list. Two process-wide
// caches, each guarded by a lock of its own held for the whole call; when a
// call holds both, the pending-list lock is taken first. Callable from the
// UI thread and from the patch thread.

// The installed version ("Version" of [Setting] in game root "update.ini",
// at most 31 characters). Without `refresh` a valid cached version is
// returned as is. A missing file or an empty value leaves the cache as it
// is; any other value replaces it, also when it is not a valid version.
base::Version GetInstalledVersion(bool refresh);

// The update-list addresses: "UpdateURL", "UpdateURL2" .. "UpdateURL5" of
// [Setting] (at most 255 characters each, empty ones left out), read from
// game root "update_pre.ini" when that file exists, else "update.ini".
std::vector<std::u16string> GetUpdateUrls();

// The versions of the remote update list that are newer than the installed
// one, in list order. Without `refresh` the result of the last fetch is
// returned as is, also when it is empty because no version is newer or no
// address answered: each address is asked at most once until a refresh.
// Nothing is fetched while the installed version is invalid. The addresses
// are tried in order until one gives a non-empty body, all of them within
// the update list's time budget (platform/fetch_limits.h); a failure is
// written to standard error with the address and the reason.
std::vector<std::string> GetPendingPatchVersions(bool refresh);

// GetInstalledVersion(true), then GetPendingPatchVersions(true).
void RefreshUpdateCaches();

// The first tokens of the counting lines of an update list `body`: lines
// split at CR/LF, trimmed, empty ones dropped; a line counts when it has
// exactly two blank-separated tokens and the first holds no '#'. Text after
// the first NUL byte is ignored.
std::vector<std::string> ParseUpdateList(std::string_view body);

// Whether the list token `token` names a version newer than `installed`
// ("1.2.*" compares by "1.2"; an invalid token is never newer).
bool IsNewerListVersion(const base::Version& installed,
                        const std::string& token);

// Empties both caches (tests only).
void ResetUpdateCachesForTesting();

#endif  // LAUNCHER_UPDATE_CONFIG_H_

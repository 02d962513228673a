#pragma once
// The one way a file is replaced here, for the settings' save and for whole
// files alike: the new bytes go into a file of their own beside the old one,
// which gets the old file's owner, group and mode, is synced, closed and
// only then renamed over it. Readers see the old file or the new one, never
// a file cut short, and a failure leaves the old file as it was.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/FileSystem.h"

namespace zemtor::files {

// Eight characters of [0-9a-z] for a temporary name: from the clock, the
// process and a counter, so that parallel saves rarely pick the same one
// (the NewFile open tells when they do).
inline constexpr char kTempSuffixDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
inline constexpr size_t kTempSuffixLength = 8;
std::string TempSuffix();

// The system's words for an errno ("Permission denied"), as the boxes and
// messages about files show them.
std::string Reason(int error);

// Gives the file open as fd the owner and group of `like`, as an editor
// does, where we may: root may give both, anyone else a group of their own.
// What is refused is no failure (the file stays ours); another error is.
bool KeepOwner(TFileSystem& fs, int fd, const TFileInfo& like);

// Replaces `target` by a new file holding `bytes`, made under the first
// name `tempName` gives that is free, with the owner, group and mode of
// `like` when given. `beforeRename`, when given, runs once the new file is
// whole and closed; false from it (errno set) stops the save there. False
// when a step fails, with errno the failed step's; the temporary file is
// gone again then and `target` untouched.
bool ReplaceFile(TFileSystem& fs, const std::string& target, std::string_view bytes, const TFileInfo* like,
                 const std::function<std::string()>& tempName, const std::function<bool()>& beforeRename = {});

}  // namespace zemtor::files

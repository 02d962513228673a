#pragma once
// Whole files written in one go (the scene's snapshot, screenshots): the
// bytes go into a new file beside the target, are synced, and only then
// renamed over it, so that a full disk or a crash leaves the old file as it
// was, never one cut short or none at all. Whatever stands at the target and
// is not a plain file (a folder, a FIFO, a device, a socket) is refused
// without being opened: a FIFO with no reader would block for ever, and a
// rename over a device node would take the node away.

#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/files/FileSystem.h"

namespace zemtor::files {

// The file that writing at `path` replaces or creates: symbolic links
// followed to the file they finally name (FinalTarget), so that a link
// stays a link. Empty, with the reason in *why, when something other than a
// plain file stands there ("PATH is a folder, not a file") or the links
// cannot be followed.
std::string WholeFileTarget(const std::string& path, std::string* why = nullptr);

// Writes `bytes` as the file at `path`, as said above, through fs's steps.
// An existing file keeps its permission bits, and its owner and group where
// the process may give them (root). False with the reason in *why
// ("PATH: No space left on device"); then our temporary file is gone again
// and whatever stood at `path` is as it was.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* why = nullptr,
                    TFileSystem& fs = TFileSystem::Native());

// The platform's half of the above.
struct TStanding {
    enum class TKind { Nothing, File, Other };
    TKind Kind = TKind::Nothing;
    std::string What;  // Other: what it is ("a folder", "a FIFO", ...)
    TFileInfo Info;    // File: its mode, owner and group, which the new file gets
};
// What stands at path (links followed), seen without opening it. False, with
// errno set, when that cannot be seen (a folder on the way that may not be
// searched); a missing file or folder is Nothing.
bool StandingAt(const std::string& path, TStanding& standing);

}  // namespace zemtor::files

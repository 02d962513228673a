#include "platform/files/WholeFile.h"

#include <cerrno>
#include <system_error>

#include "platform/files/ReplaceFile.h"
#include "platform/files/SaveSupport.h"

namespace zemtor::files {

namespace {

bool Fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

// ".NAME.new-XXXXXXXX" beside the target: hidden, and unlike the names the
// settings' save gives its own temporary files, which it clears away.
std::string TempName(const std::string& target) {
    std::string name = ".";
    name += BaseName(target);
    name += ".new-";
    name += TempSuffix();
    return JoinPath(DirName(target), name);
}

// Whether a file may be written where standing says: false with the reason.
bool Plain(const std::string& target, const TStanding& standing, std::string* why) {
    if (standing.Kind != TStanding::TKind::Other) return true;
    return Fail(why, target + " is " + standing.What + ", not a file");
}

// The file to write for path, and what stands there now; empty with the
// reason when it is not to be written.
std::string Target(const std::string& path, TStanding& standing, std::string* why) {
    std::string target = FinalTarget(path);
    if (target.empty()) return Fail(why, path + ": " + Reason(errno)), std::string();
    if (!StandingAt(target, standing)) return Fail(why, target + ": " + Reason(errno)), std::string();
    if (!Plain(target, standing, why)) return {};
    return target;
}

}  // namespace

std::string WholeFileTarget(const std::string& path, std::string* why) {
    TStanding standing;
    return Target(path, standing, why);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* why, TFileSystem& fs) {
    TStanding old;
    const std::string target = Target(path, old, why);
    if (target.empty()) return false;
    const bool exists = old.Kind == TStanding::TKind::File;
    // The rename needs only the folder: a file we may not write stays as it
    // is, as it did when it was written in place.
    if (exists && !fs.Writable(target)) return Fail(why, target + ": " + Reason(errno ? errno : EACCES));
    // Looked at once more before the rename: what came to stand there while
    // we wrote is refused as well, not renamed away.
    bool refused = false;
    const auto stillPlain = [&] {
        TStanding now;
        if (!StandingAt(target, now)) return false;
        if (Plain(target, now, why)) return true;
        refused = true;
        return false;
    };
    if (!ReplaceFile(
            fs, target, bytes, exists ? &old.Info : nullptr, [&] { return TempName(target); }, stillPlain)) {
        if (refused) return false;
        return Fail(why, target + ": " + Reason(errno));
    }
    // So that the new name survives a power cut too. The file is whole and
    // in place whatever this says: every reader sees it.
    fs.SyncDir(DirName(target));
    return true;
}

}  // namespace zemtor::files

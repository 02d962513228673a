#include "platform/files/WholeFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/files/SaveSupport.h"

namespace zemtor::files {

namespace {

bool Fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

std::string Reason(int error) { return std::error_code(error, std::generic_category()).message(); }

// ".NAME.new-XXXXXXXX" beside the target: hidden, and unlike the names the
// settings' save gives its own temporary files, which it clears away.
std::string TempName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    unsigned long long v = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           (static_cast<unsigned long long>(ProcessId()) << 32) ^ counter++;
    std::string name = ".";
    name += BaseName(target);
    name += ".new-";
    for (int i = 0; i < 8; ++i, v /= 36) name += "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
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
    const std::string target = FinalTarget(path);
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
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempName(target);
        fd = fs.Open(temp, TOpenFor::NewFile);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return Fail(why, target + ": " + Reason(errno));
    if (exists) KeepOwner(fd, old);
    bool ok = (!exists || fs.SetMode(fd, old.Mode)) && fs.Write(fd, bytes.data(), bytes.size()) && fs.Sync(fd);
    int error = errno;
    if (!fs.Close(fd) && ok) ok = false, error = errno;
    if (ok) {
        // Looked at once more: what came to stand there while we wrote is
        // refused as well, not renamed away.
        TStanding now;
        if (!StandingAt(target, now)) ok = false, error = errno;
        else if (!Plain(target, now, why)) {
            fs.Remove(temp);
            return false;
        }
    }
    if (ok && !fs.Rename(temp, target)) ok = false, error = errno;
    if (!ok) {
        fs.Remove(temp);
        return Fail(why, target + ": " + Reason(error));
    }
    // So that the new name survives a power cut too. The file is whole and
    // in place whatever this says: every reader sees it.
    fs.SyncDir(DirName(target));
    return true;
}

}  // namespace zemtor::files

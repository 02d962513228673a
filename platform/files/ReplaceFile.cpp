/*
 * Builds a file's replacement under a temporary name and moves it into place as the last step. The
 * steps form one chain in which the first failure stops the later ones, and its errno is carried
 * past the clean-up to the caller.
 */
#include "platform/files/ReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

#include "platform/files/SaveSupport.h"

namespace zemtor::files {

namespace {

// What our rights or the file system do not let us give a file.
bool Refused(int error) { return error == EPERM || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace

std::string Reason(int error) { return std::generic_category().message(error); }

std::string TempSuffix() {
    static std::atomic<unsigned> counter{0};
    const auto t = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    unsigned long long v = t ^ (static_cast<unsigned long long>(ProcessId()) << 32) ^ counter++;
    std::string s;
    // Takes the lowest base-36 digit first, so the fast-changing low bits of the mixed value
    // always reach the name.
    for (size_t i = 0; i < kTempSuffixLength; ++i, v /= 36) s += kTempSuffixDigits[v % 36];
    return s;
}

bool KeepOwner(TFileSystem& fs, int fd, const TFileInfo& like) {
    if (fs.SetOwner(fd, like.Owner, like.Group)) return true;
    if (!Refused(errno)) return false;
    constexpr uint32_t kUnchanged = static_cast<uint32_t>(-1);  // fchown's "leave as it is"
    // The group is tried alone, since a refusal of the pair does not tell which half was denied.
    return fs.SetOwner(fd, kUnchanged, like.Group) || Refused(errno);
}

bool ReplaceFile(TFileSystem& fs, const std::string& target, std::string_view bytes, const TFileInfo* like,
                 const std::function<std::string()>& tempName, const std::function<bool()>& beforeRename) {
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = tempName();
        fd = fs.Open(temp, TOpenFor::NewFile);
        // Only a name already taken leads to another try.
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The owner before the mode: a change of owner may clear mode bits.
    bool ok = (!like || KeepOwner(fs, fd, *like)) && (!like || fs.SetMode(fd, like->Mode)) &&
              fs.Write(fd, bytes.data(), bytes.size()) && fs.Sync(fd);
    // Saved here because Close and Remove may overwrite errno; it matters only when ok is false.
    int error = errno;
    // Close runs even after a failed step, but its own error counts only when nothing failed
    // before it.
    if (!fs.Close(fd) && ok) ok = false, error = errno;
    if (ok && beforeRename && !beforeRename()) ok = false, error = errno;
    if (ok && !fs.Rename(temp, target)) ok = false, error = errno;
    if (!ok) {
        fs.Remove(temp);
        errno = error;
    }
    return ok;
}

}  // namespace zemtor::files

// What stands at a path, by stat(2), which opens nothing; owners by fchown.
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/WholeFile.h"

namespace zemtor::files {

bool StandingAt(const std::string& path, TStanding& standing) {
    standing = {};
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // Nothing there yet: writing creates it (or says why it cannot).
        return errno == ENOENT || errno == ENOTDIR;
    }
    using K = TStanding::TKind;
    if (S_ISREG(st.st_mode)) {
        standing.Kind = K::File;
        standing.Mode = st.st_mode & 07777;
        standing.Owner = st.st_uid;
        standing.Group = st.st_gid;
        return true;
    }
    standing.Kind = K::Other;
    standing.What = S_ISDIR(st.st_mode)    ? "a folder"
                    : S_ISFIFO(st.st_mode) ? "a named pipe (FIFO)"
                    : S_ISSOCK(st.st_mode) ? "a socket"
                    : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                 : "no plain file";
    return true;
}

void KeepOwner(int fd, const TStanding& standing) {
    if (standing.Owner < 0 || standing.Group < 0) return;
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    if (st.st_uid == static_cast<uid_t>(standing.Owner) && st.st_gid == static_cast<gid_t>(standing.Group)) return;
    if (::fchown(fd, static_cast<uid_t>(standing.Owner), static_cast<gid_t>(standing.Group)) == 0) return;
    // Only root may give a file away; anyone else may give it one of their
    // own groups, and a refusal leaves the new file ours, as it is.
    if (::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(standing.Group)) != 0) return;
}

}  // namespace zemtor::files

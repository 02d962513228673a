// What stands at a path, by stat(2), which opens nothing.
#include <cerrno>
#include <sys/stat.h>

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
        standing.Info.Regular = true;
        standing.Info.Size = static_cast<uint64_t>(st.st_size);
        standing.Info.Mode = st.st_mode & 07777;
        standing.Info.Owner = st.st_uid;
        standing.Info.Group = st.st_gid;
        return true;
    }
    standing.Kind = K::Other;
    standing.What = S_ISDIR(st.st_mode)                          ? "a folder"
                    : S_ISFIFO(st.st_mode)                       ? "a named pipe (FIFO)"
                    : S_ISSOCK(st.st_mode)                       ? "a socket"
                    : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                 : "no plain file";
    return true;
}

}  // namespace zemtor::files

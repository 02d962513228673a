// The file system with POSIX calls, and where the settings live on Linux.
#include "platform/files/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files/SaveSupport.h"

namespace zemtor {

namespace {

// Stops at one character, so the root stays "/": "/home/u//" gives "/home/u", "//" gives "/", and
// an empty string stays empty.
std::string WithoutTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string HomeDirectory() {
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') return h;
    std::vector<char> buf(16384);
    passwd pw;
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

}  // namespace

bool TFileSystem::Writable(const std::string& path) {
    // AT_EACCESS asks for the effective user, the one a later open is judged by; plain access(2)
    // would ask for the real one.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

int TFileSystem::Open(const std::string& path, TOpenFor how) {
    int flags = O_CLOEXEC;
    mode_t mode = 0;
    switch (how) {
        case TOpenFor::Reading:
            flags |= O_RDONLY | O_NONBLOCK | O_NOCTTY;
            break;
        case TOpenFor::NewFile:
            flags |= O_WRONLY | O_CREAT | O_EXCL, mode = 0666;
            break;
        case TOpenFor::Folder:
            flags |= O_RDONLY | O_DIRECTORY;
            break;
    }
    int fd;
    do fd = ::open(path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t TFileSystem::Read(int fd, char* buffer, size_t size) {
    ssize_t n;
    do n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

bool TFileSystem::Write(int fd, const char* data, size_t size) {
    // write(2) may take less than asked: 4096 of 10000 bytes leaves 5904 for the next round. After
    // a failure, part of the data may already be in the file.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TFileSystem::SetMode(int fd, mode_t mode) { return ::fchmod(fd, mode) == 0; }

bool TFileSystem::SetOwner(int fd, uint32_t owner, uint32_t group) {
    return ::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0;
}

bool TFileSystem::Sync(int fd) { return ::fsync(fd) == 0; }

bool TFileSystem::Close(int fd) {
    // After close(2) fails the descriptor is gone all the same: never retry.
    return ::close(fd) == 0;
}

// Both names must lie on one file system (EXDEV otherwise), which is why Replace puts its
// temporary file beside the target.
bool TFileSystem::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool TFileSystem::Link(const std::string& from, const std::string& to) { return ::link(from.c_str(), to.c_str()) == 0; }

bool TFileSystem::SyncDir(const std::string& dir) {
    const int fd = Open(dir, TOpenFor::Folder);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;  // the caller tells "cannot sync" from a failure by it
    ::close(fd);
    // close may have overwritten the errno of fsync.
    errno = error;
    return ok;
}

bool TFileSystem::MakeDir(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    // Set afresh because stat may have left ENOENT (a dangling link), which MakeDirs would take
    // for a missing parent.
    errno = ENOTDIR;
    return false;
}

bool TFileSystem::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool TFileSystem::Info(int fd, TFileInfo& info) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    info.Regular = S_ISREG(st.st_mode);
    info.Size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    info.Mode = st.st_mode & 07777;
    info.Owner = st.st_uid;
    info.Group = st.st_gid;
    return true;
}

std::string SettingsDirectory() {
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
        base = x;
    } else {
        // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
        const std::string home = HomeDirectory();
        if (home.empty()) return {};
        base = WithoutTrailingSlashes(home);
        base = (base == "/" ? "" : base) + "/.config";
    }
    base = WithoutTrailingSlashes(base);
    // A root base is dropped to avoid "//zemtor"; "/cfg/" gives "/cfg/zemtor".
    return (base == "/" ? "" : base) + "/zemtor";
}

std::string XdgConfigFolder(const char* configDirs, const std::string& fileName,
                            const std::function<bool(const std::string&)>& exists) {
    const std::string_view all = configDirs && configDirs[0] ? configDirs : "/etc/xdg";
    for (size_t from = 0; from <= all.size();) {
        size_t to = all.find(':', from);
        if (to == std::string_view::npos) to = all.size();
        const std::string_view entry = all.substr(from, to - from);
        from = to + 1;
        if (entry.empty() || entry[0] != '/') continue;  // relative: invalid, as the XDG rules say
        const std::string base = WithoutTrailingSlashes(std::string(entry));
        std::string dir = (base == "/" ? "" : base) + "/zemtor";
        if (exists(JoinPath(dir, fileName))) return dir;
    }
    return {};
}

std::string LegacySettingsDirectory(const std::string& fileName) {
    return XdgConfigFolder(std::getenv("XDG_CONFIG_DIRS"), fileName, [](const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    });
}

bool HasFolder(const std::string& name) { return name.find('/') != std::string::npos; }

// "/" and "." are their own parents, which ends the recursion in MakeDirs.
std::string DirName(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

namespace files {

// Follows links by hand so that a save replaces the file and not the link to it. A path that does
// not exist yet is returned as it stands; empty means failure, with errno set.
std::string FinalTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return path;
        if (static_cast<size_t>(n) >= target.size()) {  // cut off: not a path we can follow
            errno = ENAMETOOLONG;
            return {};
        }
        target.resize(static_cast<size_t>(n));
        // A relative target counts from the link's own folder: "/etc/a" pointing to "../b" becomes
        // "/etc/../b".
        path = target.empty() || target[0] == '/' ? target : DirName(path) + "/" + target;
    }
    // Reached by a loop of links, or by a chain of 40 or more.
    errno = ELOOP;
    return {};
}

std::string FullPath(const std::string& path) {
    char* dir = ::realpath(DirName(path).c_str(), nullptr);
    if (!dir) return path;
    std::string full = JoinPath(dir, BaseName(path));
    std::free(dir);
    return full;
}

namespace {

bool Flock(int fd, int how) {
    int r;
    do r = ::flock(fd, how);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

}  // namespace

// Why this is safe whatever the timing: a living save holds the folder's
// lock (shared) from before its first temporary file is made until after
// its last is renamed or removed, so while someone holds it exclusively no
// save is living there and no temporary name can appear; what is there is
// a dead save's. Marking the files themselves could not do this: a file is
// seen the moment it is made, before anything can be held on it. flock,
// not fcntl: the save's other descriptors of the folder (the sync) may be
// closed without letting go of it. Where a folder cannot be opened or
// locked (nor, then, held exclusively by another save) nothing is cleared.
TLiveSave::TLiveSave(const std::string& dir, const std::function<void()>& whileAlone) {
    int fd;
    do fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    mark_ = fd;
    if (Flock(fd, LOCK_EX | LOCK_NB)) whileAlone();
    // Shared, and waiting for a clean-up in progress: other saves go on
    // beside this one, and none clears anything away while it lives. (A
    // change from exclusive is no atomic step; nothing of ours is there yet.)
    Flock(fd, LOCK_SH);
}

TLiveSave::~TLiveSave() {
    if (mark_ >= 0) ::close(static_cast<int>(mark_));
}

void RemoveUnheld(TFileSystem& fs, const std::string& dir, const std::function<bool(std::string_view)>& isTemp) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        if (!isTemp(e->d_name)) continue;
        const std::string path = JoinPath(dir, e->d_name);
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fs.Remove(path);
    }
    ::closedir(d);
}

// Mixed into TempSuffix, so that processes saving at the same moment are likely to choose
// different names.
unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

}  // namespace files
}  // namespace zemtor

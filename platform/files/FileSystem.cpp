#include "platform/files/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zemtor {

bool TFileSystem::Writable(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

int TFileSystem::Open(const std::string& path, int flags, mode_t mode) {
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

bool TFileSystem::Sync(int fd) { return ::fsync(fd) == 0; }

bool TFileSystem::Close(int fd) {
    // After close(2) fails the descriptor is gone all the same: never retry.
    return ::close(fd) == 0;
}

bool TFileSystem::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool TFileSystem::Link(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str()) == 0;
}

bool TFileSystem::SyncDir(const std::string& dir) {
    const int fd = Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;  // the caller tells "cannot sync" from a failure by it
    ::close(fd);
    errno = error;
    return ok;
}

bool TFileSystem::MakeDir(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

bool TFileSystem::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

TFileSystem& TFileSystem::Posix() {
    static TFileSystem posix;
    return posix;
}

}  // namespace zemtor

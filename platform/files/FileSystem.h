#pragma once
// TFileSystem: the few file operations the settings file goes through, one
// virtual per step of a read or a save. The base class does them with POSIX
// calls; a test derives from it and makes any one step fail, which no
// permission or disk trick can do reliably (root reads and writes anything).
//
// Every operation reports failure by its result and leaves errno set; none
// throws.

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace zemtor {

class TFileSystem {
public:
    virtual ~TFileSystem() = default;

    // Whether we may write to an existing file (permission bits, ACLs, a
    // read-only mount). A save replaces the file by a rename, which only
    // needs the folder: this keeps a read-only file read-only.
    virtual bool Writable(const std::string& path);
    // open(2); -1 on failure.
    virtual int Open(const std::string& path, int flags, mode_t mode);
    // read(2), retried on EINTR; -1 on failure, 0 at the end.
    virtual ssize_t Read(int fd, char* buffer, size_t size);
    // Writes all bytes (the flush: nothing stays in our hands), retrying
    // partial writes and EINTR.
    virtual bool Write(int fd, const char* data, size_t size);
    // fchmod(2): exact permission bits, past the umask.
    virtual bool SetMode(int fd, mode_t mode);
    // fsync(2): the bytes are on the disk.
    virtual bool Sync(int fd);
    virtual bool Close(int fd);
    // rename(2): atomically replaces `to`.
    virtual bool Rename(const std::string& from, const std::string& to);
    // link(2): a second name `to` for the file `from`; fails where the file
    // system has no hard links (EPERM, ENOTSUP) and when `to` exists.
    virtual bool Link(const std::string& from, const std::string& to);
    // fsync of a directory, so a rename in it survives a power cut. errno
    // tells a folder that cannot be synced (EINVAL, EACCES, ...) from a
    // failed sync (EIO, ...).
    virtual bool SyncDir(const std::string& dir);
    // mkdir(2) of one directory; an existing directory counts as success.
    virtual bool MakeDir(const std::string& path, mode_t mode);
    // unlink(2): clears away a temporary file, or takes back a new one.
    virtual bool Remove(const std::string& path);

    // The plain POSIX one, shared by every TIniFile not given another.
    static TFileSystem& Posix();
};

}  // namespace zemtor

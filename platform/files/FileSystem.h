#pragma once
// TFileSystem: the few file operations the settings file goes through, one
// virtual per step of a read or a save. The base class does them with the
// platform's own calls (POSIX, or the Windows API with UTF-8 paths turned
// into UTF-16); a test derives from it and makes any one step fail, which no
// permission or disk trick can do reliably (root reads and writes anything).
//
// Every operation reports failure by its result and leaves errno set (on
// Windows, the system's error turned into the nearest errno: ENOENT for a
// missing file or folder, EEXIST, EACCES, ENOSPC, ...); none throws. Files
// are named by int descriptors on both platforms.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace zemtor {

// What a file is opened for.
enum class TOpenFor {
    Reading,  // an existing file, read-only, never blocking (a FIFO, a device)
    NewFile,  // a file that must not exist yet, write-only
    Folder,   // a folder, to sync it
};

// What a save needs to know of an open file.
struct TFileInfo {
    bool Regular = false;  // a plain file (not a folder, FIFO or device)
    uint64_t Size = 0;
    mode_t Mode = 0;                // permission bits (on Windows 0444 for a read-only file, else 0666)
    uint32_t Owner = 0, Group = 0;  // user and group ids (POSIX; 0 on Windows)
};

class TFileSystem {
public:
    virtual ~TFileSystem() = default;

    // Whether we may write to an existing file (permission bits, ACLs, a
    // read-only mount or attribute). A save replaces the file by a rename,
    // which only needs the folder: this keeps a read-only file read-only.
    virtual bool Writable(const std::string& path);
    // -1 on failure.
    virtual int Open(const std::string& path, TOpenFor how);
    // Retried on EINTR; -1 on failure, 0 at the end.
    virtual ssize_t Read(int fd, char* buffer, size_t size);
    // Writes all bytes (the flush: nothing stays in our hands), retrying
    // partial writes and EINTR.
    virtual bool Write(int fd, const char* data, size_t size);
    // Exact permission bits, past the umask (on Windows: the read-only
    // attribute when the mode has no write bit).
    virtual bool SetMode(int fd, mode_t mode);
    // The file's user and group (fchown(2): an id of -1 is left as it is;
    // EPERM where we may not). On Windows nothing: a new file takes its
    // rights from its folder.
    virtual bool SetOwner(int fd, uint32_t owner, uint32_t group);
    // fsync(2), FlushFileBuffers: the bytes are on the disk.
    virtual bool Sync(int fd);
    virtual bool Close(int fd);
    // Atomically replaces `to` (rename(2); MoveFileExW, written through, and
    // tried again for up to a second while `to` is open elsewhere).
    virtual bool Rename(const std::string& from, const std::string& to);
    // A second name `to` for the file `from` (a hard link); fails where the
    // file system has no hard links (EPERM, ENOTSUP) and when `to` exists.
    virtual bool Link(const std::string& from, const std::string& to);
    // fsync of a directory, so a rename in it survives a power cut. errno
    // tells a folder that cannot be synced (EINVAL, EACCES, ...) from a
    // failed sync (EIO, ...). Windows syncs no folder: its rename is
    // written through, and this succeeds.
    virtual bool SyncDir(const std::string& dir);
    // One directory; an existing directory counts as success.
    virtual bool MakeDir(const std::string& path, mode_t mode);
    // Clears away a temporary file, or takes back a new one.
    virtual bool Remove(const std::string& path);
    // What the file open as fd is; false on failure.
    virtual bool Info(int fd, TFileInfo& info);

    // Where a bare file name lives (SettingsDirectory()), and where it is
    // read from while it is not there yet (LegacySettingsDirectory()).
    virtual std::string SettingsFolder();
    virtual std::string LegacySettingsFolder(const std::string& fileName);

    // The platform's own, shared by every TIniFile not given another.
    static TFileSystem& Native();
};

// Where a bare settings file name lives, read afresh at every call; empty
// when it cannot be known. Linux: $XDG_CONFIG_HOME/zemtor, by default
// ~/.config/zemtor (the stand-in for the Windows directory). Windows:
// %APPDATA%\Zemtor, the user's own roaming folder, which needs no
// administrator rights.
std::string SettingsDirectory();
// Where the settings are read from while the user has no file of their own,
// and where the first save starts from. Windows: the Windows directory,
// where the first design kept them, so that trains composed then carry
// over. Linux: the system's copy, such as the package's example trains in
// /etc/xdg/zemtor (XdgConfigFolder of $XDG_CONFIG_DIRS). Empty: none.
std::string LegacySettingsDirectory(const std::string& fileName);

#ifndef _WIN32
// The XDG base directory rule for a system-wide settings file: the first
// folder `zemtor` of the colon-separated list configDirs (unset or empty:
// /etc/xdg; relative entries are ignored) that holds fileName, as exists
// tells of a path; empty when none does.
std::string XdgConfigFolder(const char* configDirs, const std::string& fileName,
                            const std::function<bool(const std::string&)>& exists);
#endif

// Paths as the platform writes them ("/" on Linux; "\" on Windows, where
// "/" and a drive's ":" separate too).
bool HasFolder(const std::string& name);
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace zemtor

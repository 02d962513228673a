// The file system with the Windows API, and where the settings live on
// Windows. Paths come in as UTF-8 and go to the wide calls as UTF-16, so a
// user name in any script works; a descriptor is the C runtime's name for
// the system's handle, so the interface stays the same on both platforms.
#include "platform/files/FileSystem.h"

#include <windows.h>
#include <shlobj.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <algorithm>
#include <limits>

#include "platform/core/Unicode.h"
#include "platform/files/SaveSupport.h"

namespace zemtor {

namespace {

// The errno a caller tells cases apart by, for the system's last error.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return ENOTSUP;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return EINVAL;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        default:
            return EIO;
    }
}

// Fails with the system's last error as errno.
template <class T>
T Failed(T result) {
    errno = ErrnoOf(GetLastError());
    return result;
}


// A path for the wide calls: UTF-16, with backslashes, and a long absolute
// one marked as such so that MAX_PATH does not cut it.
bool PathW(const std::string& path, std::wstring& out) {
    // Text that is no UTF-8 names no file we could find again.
    if (!WideFromUtf8Exactly(path, out)) return errno = EINVAL, false;
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    const bool drive = out.size() > 2 && out[1] == L':' && out[2] == L'\\';
    if (drive && out.size() >= MAX_PATH - 12) out = L"\\\\?\\" + out;
    return true;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// An absolute folder (a drive's or a network share's).
bool IsAbsolute(const std::wstring& p) {
    return (p.size() > 2 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/')) ||
           (p.size() > 1 && p[0] == L'\\' && p[1] == L'\\');
}

std::wstring Variable(const wchar_t* name) {
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    std::wstring value(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, value.data(), n);
    value.resize(got < n ? got : 0);
    return value;
}

std::string WithoutTrailingSeparators(std::string s) {
    while (s.size() > 3 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    return s;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool TFileSystem::Writable(const std::string& path) {
    std::wstring p;
    if (!PathW(path, p)) return false;
    const DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failed(false);
    if (attributes & FILE_ATTRIBUTE_READONLY) return errno = EACCES, false;
    // Opening for writing asks the ACLs and the volume, and changes nothing.
    const HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Failed(false);
    CloseHandle(h);
    return true;
}

int TFileSystem::Open(const std::string& path, TOpenFor how) {
    std::wstring p;
    if (!PathW(path, p)) return -1;
    HANDLE h = INVALID_HANDLE_VALUE;
    int flags = _O_BINARY;
    switch (how) {
        case TOpenFor::Reading:
            h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            flags |= _O_RDONLY;
            break;
        case TOpenFor::NewFile:
            // Shared with nobody while we write it: a save running beside us
            // cannot clear it away as a dead one's.
            h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
            flags |= _O_WRONLY;
            break;
        case TOpenFor::Folder:
            h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            flags |= _O_RDONLY;
            break;
    }
    // A folder opened as a file is denied, and so unreadable, as on POSIX.
    if (h == INVALID_HANDLE_VALUE) return Failed(-1);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

ssize_t TFileSystem::Read(int fd, char* buffer, size_t size) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!ReadFile(HandleOf(fd), buffer, want, &got, nullptr)) {
        if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return 0;
        return Failed(ssize_t(-1));
    }
    return static_cast<ssize_t>(got);
}

bool TFileSystem::Write(int fd, const char* data, size_t size) {
    while (size > 0) {
        DWORD put = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        if (!WriteFile(HandleOf(fd), data, chunk, &put, nullptr)) return Failed(false);
        if (put == 0) return errno = EIO, false;
        data += put;
        size -= put;
    }
    return true;
}

bool TFileSystem::SetMode(int fd, mode_t mode) {
    // Windows knows one permission of its own: read-only or not.
    FILE_BASIC_INFO info;
    if (!GetFileInformationByHandleEx(HandleOf(fd), FileBasicInfo, &info, sizeof info)) return Failed(false);
    DWORD attributes = info.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (!(mode & 0222)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == info.FileAttributes) return true;
    info.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(HandleOf(fd), FileBasicInfo, &info, sizeof info) ? true : Failed(false);
}

bool TFileSystem::SetOwner(int, uint32_t, uint32_t) { return true; }

bool TFileSystem::Sync(int fd) { return FlushFileBuffers(HandleOf(fd)) ? true : Failed(false); }

bool TFileSystem::Close(int fd) {
    // Closes the system's handle too; gone either way, as on POSIX.
    return _close(fd) == 0;
}

bool TFileSystem::Rename(const std::string& from, const std::string& to) {
    std::wstring f, t;
    if (!PathW(from, f) || !PathW(to, t)) return false;
    // A file open elsewhere cannot be replaced, even one opened to share
    // that (another save reading it, a scene starting): it is denied. Such
    // opens last a moment, so the rename is tried again for up to a second;
    // a file that stays denied (its rights, a program holding it) fails then.
    const ULONGLONG giveUp = GetTickCount64() + 1000;
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || GetTickCount64() > giveUp)
            return errno = ErrnoOf(error), false;
        Sleep(attempt < 10 ? 0 : 1);
    }
}

bool TFileSystem::Link(const std::string& from, const std::string& to) {
    std::wstring f, t;
    if (!PathW(from, f) || !PathW(to, t)) return false;
    return CreateHardLinkW(t.c_str(), f.c_str(), nullptr) ? true : Failed(false);
}

bool TFileSystem::SyncDir(const std::string&) {
    // Nothing to do: the rename was written through (MOVEFILE_WRITE_THROUGH).
    return true;
}

bool TFileSystem::MakeDir(const std::string& path, mode_t) {
    // The folder takes its rights from the one it is made in: the user's own.
    std::wstring p;
    if (!PathW(path, p)) return false;
    if (CreateDirectoryW(p.c_str(), nullptr)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) return errno = ErrnoOf(error), false;
    // A drive's root answers "access denied" though it is there.
    const DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    errno = error == ERROR_ALREADY_EXISTS ? ENOTDIR : EACCES;
    return false;
}

bool TFileSystem::Remove(const std::string& path) {
    std::wstring p;
    if (!PathW(path, p)) return false;
    return DeleteFileW(p.c_str()) ? true : Failed(false);
}

bool TFileSystem::Info(int fd, TFileInfo& info) {
    const HANDLE h = HandleOf(fd);
    BY_HANDLE_FILE_INFORMATION about;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &about)) {
        info = {};
        return GetFileType(h) != FILE_TYPE_UNKNOWN;
    }
    info.Regular = !(about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    info.Size = (static_cast<uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
    info.Mode = (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    return true;
}

std::string SettingsDirectory() {
    // The variable first, as the user's session gives it (and as a test
    // points it elsewhere); the shell's answer when it is unset or relative.
    std::wstring base = Variable(L"APPDATA");
    if (!IsAbsolute(base)) {
        base.clear();
        PWSTR known = nullptr;
        if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &known) == S_OK && known)
            base = known;
        CoTaskMemFree(known);
        if (!IsAbsolute(base)) return {};
    }
    return JoinPath(WithoutTrailingSeparators(Utf8FromWide(base)), "Zemtor");
}

std::string LegacySettingsDirectory(const std::string&) {
    wchar_t dir[MAX_PATH + 1];
    const UINT n = GetWindowsDirectoryW(dir, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return {};
    return WithoutTrailingSeparators(Utf8FromWide({dir, n}));
}

bool HasFolder(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

std::string DirName(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    // "C:name" lies in the drive's current folder.
    if (cut == std::string::npos) return path.size() > 1 && path[1] == ':' ? path.substr(0, 2) : ".";
    // The root keeps its separator: "C:\", "\".
    const bool root = cut == 0 || (cut == 2 && path[1] == ':');
    size_t end = root ? cut + 1 : cut;
    while (!root && end > 1 && IsSeparator(path[end - 1])) --end;
    return path.substr(0, end);
}

std::string BaseName(const std::string& path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    return dir.empty() || IsSeparator(dir.back()) || (dir.size() == 2 && dir[1] == ':') ? dir + name
                                                                                        : dir + "\\" + name;
}

namespace files {

// Windows' own links need rights a user rarely has; the settings file is
// replaced where it is named.
std::string FinalTarget(std::string path) { return path; }

// Settings paths are absolute here already, and links are not followed.
std::string FullPath(const std::string& path) { return path; }

// Why this is safe whatever the timing: a living save holds a handle to
// its folder's mutex from before its first temporary file is made until
// after its last is gone, and a named object lives as long as a handle to
// it does. So a save that made the mutex anew had no living save beside it;
// until it lets go of it, the others that open it wait before they make
// anything. (The file open for one alone is no such mark: between its
// close and its rename a save holds nothing.) The folder is named by its
// volume and file number, the same by whatever path it is reached. Where
// the mutex cannot be had, nothing is cleared.
TLiveSave::TLiveSave(const std::string& dir, const std::function<void()>& whileAlone) {
    std::wstring p;
    if (!PathW(dir, p)) return;
    const HANDLE folder = CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION about;
    const bool known = GetFileInformationByHandle(folder, &about);
    CloseHandle(folder);
    if (!known) return;
    wchar_t name[64];
    swprintf(name, 64, L"Zemtor-saves-%08lx-%08lx%08lx", about.dwVolumeSerialNumber, about.nFileIndexHigh,
             about.nFileIndexLow);
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    if (!mutex) return;
    mark_ = reinterpret_cast<intptr_t>(mutex);
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        whileAlone();
    } else {
        // Another save lives, or has just made the mutex and clears away:
        // wait for that (a dead owner's is abandoned, and ours then).
        const DWORD got = WaitForSingleObject(mutex, INFINITE);
        if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) return;
    }
    ReleaseMutex(mutex);
}

TLiveSave::~TLiveSave() {
    if (mark_ != -1) CloseHandle(reinterpret_cast<HANDLE>(mark_));
}

void RemoveUnheld(TFileSystem& fs, const std::string& dir, const std::function<bool(std::string_view)>& isTemp) {
    std::wstring pattern;
    if (!PathW(JoinPath(dir, "*"), pattern)) return;
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::string name = Utf8FromWide(found.cFileName);
        if (isTemp(name)) fs.Remove(JoinPath(dir, name));
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

}  // namespace files
}  // namespace zemtor

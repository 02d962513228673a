// What stands at a path, by its attributes, which opens nothing. A device
// name (NUL, CON) shows no folder attribute: the rename over it fails, and
// so it is refused all the same, with nothing lost.
#include <windows.h>

#include <cerrno>

#include "platform/core/Unicode.h"
#include "platform/files/WholeFile.h"

namespace zemtor::files {

bool StandingAt(const std::string& path, TStanding& standing) {
    standing = {};
    std::wstring wide;
    if (!WideFromUtf8Exactly(path, wide)) return errno = EINVAL, false;
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        errno = error == ERROR_ACCESS_DENIED ? EACCES : error == ERROR_INVALID_NAME ? EINVAL : EIO;
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        standing.Kind = TStanding::TKind::Other;
        standing.What = "a folder";
        return true;
    }
    standing.Kind = TStanding::TKind::File;
    standing.Info.Regular = true;
    standing.Info.Mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    return true;
}

}  // namespace zemtor::files

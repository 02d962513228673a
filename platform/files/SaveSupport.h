#pragma once
// What a save needs of the platform beside TFileSystem's steps, none of
// which a test needs to fail: links followed to the file they name, the
// mark that a save's temporary file belongs to a living save, and the
// clearing away of those that do not.

#include <functional>
#include <string>
#include <string_view>

namespace zemtor {

class TFileSystem;

namespace files {

// The file a save replaces: symbolic links followed to the file they
// finally name, so that the link stays (POSIX). Empty, with errno set, on a
// loop or a link too long to follow. On Windows the path itself.
std::string FinalTarget(std::string path);

// Marks the temporary file open as fd as a living save's, from now until
// this is destroyed (after the rename, when the file is closed already).
// POSIX: a lock held through a second descriptor. Windows: nothing more is
// needed while the file is open, as it is opened for us alone.
class TLiveTemp {
public:
    explicit TLiveTemp(int fd);
    ~TLiveTemp();
    TLiveTemp(const TLiveTemp&) = delete;
    TLiveTemp& operator=(const TLiveTemp&) = delete;

private:
    int lock_ = -1;
};

// Removes, through fs.Remove, the files of `dir` whose names isTemp takes
// and that no living save holds.
void RemoveUnheld(TFileSystem& fs, const std::string& dir,
                  const std::function<bool(std::string_view)>& isTemp);

// Sets temporary names of parallel saves apart.
unsigned long ProcessId();

}  // namespace files
}  // namespace zemtor

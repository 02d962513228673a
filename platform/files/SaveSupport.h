#pragma once
// What a save needs of the platform beside TFileSystem's steps, none of
// which a test needs to fail: links followed to the file they name, the
// mark that a save is living, and the clearing away of the temporary files
// of saves that are not.

#include <cstdint>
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

// The path as a person looks for it: absolute, its folder without "." and
// ".." or links (POSIX; the path itself where the folder is not there, and
// on Windows).
std::string FullPath(const std::string& path);

// Marks a save in the folder `dir` as living, from its construction, before
// the save's first temporary file appears there, to its destruction, after
// its last is gone. When no other save lives in `dir`, it first runs
// `whileAlone`: every temporary file there then is a dead save's, and no
// save can start one until it returns.
// POSIX: a shared flock(2) on the folder for the living save; whileAlone
// runs under the exclusive one, taken without waiting. Windows: a named
// mutex of the folder that every living save holds a handle to; its
// creator runs whileAlone while it owns it, and the others wait for that.
// A process that dies lets go of both, so a killed save is dead at once.
class TLiveSave {
public:
    TLiveSave(const std::string& dir, const std::function<void()>& whileAlone);
    ~TLiveSave();
    TLiveSave(const TLiveSave&) = delete;
    TLiveSave& operator=(const TLiveSave&) = delete;

private:
    intptr_t mark_ = -1;  // the folder's descriptor (POSIX), the mutex's handle (Windows)
};

// Removes, through fs.Remove, the plain files of `dir` whose names isTemp
// takes: for TLiveSave's whileAlone, where they are dead saves'.
void RemoveUnheld(TFileSystem& fs, const std::string& dir, const std::function<bool(std::string_view)>& isTemp);

// Sets temporary names of parallel saves apart.
unsigned long ProcessId();

}  // namespace files
}  // namespace zemtor

#pragma once
// TIniFile: a private-profile (INI) file read and written key by key, the way
// the Windows profile functions do it. Every call opens the file by name,
// does its one read or change and lets go of it: nothing of the file is kept
// between calls, so every write is seen by the next read of any program.
//
// Reading never fails: a missing, unreadable or odd file gives the defaults.
// A write replaces the whole file atomically (a new file beside the old one,
// synced, renamed over it, the folder synced), refuses a file we may not
// write, keeps the old file's permission bits (and its owner and group where
// we may, as root), writes through a symbolic link to its target, and
// changes no line it was not asked to change. A write that cannot be done
// raises Exception("Unable to write to NAME") with the name given at
// creation (its detail: the file's path, and on the next line the system's
// reason, such as "Permission denied"), and leaves the old file as it was.
// Only when the folder cannot be synced and the old file cannot be put back
// either does the new file stay; then no error is raised, as the new file is
// what every read sees (and after a power cut the disk holds one whole file
// or the other). The temporary files of a save killed part-way are cleared
// away by the next save that has no other beside it; one save never takes
// another's living files for a dead one's, so saves at the same moment all
// succeed.
//
// The text, as the profile functions read it:
// - Lines end at LF, at CRLF or at a CR alone. A UTF-8 byte-order mark is
//   skipped; a UTF-16 file (with its mark) is read and written back as
//   UTF-16. Other bytes pass through unchanged.
// - A line whose first non-blank character is "[" and that holds a "]" opens
//   a section; the name is what lies between them, without blanks at its
//   ends. Anything after the "]" is ignored.
// - Every other non-blank line of a section is a key line: the name is the
//   text before the first "=", the value the text after it, both without
//   blanks at their ends; a value ends at a NUL byte, as a C string does;
//   a value in matching quotes ('...' or "...") loses them. A value that
//   would not read back as itself is written in double quotes, and every
//   value a read gives back can be written so. A line without "=" (a
//   comment, say) is a key without a value: it reads as missing and keeps
//   its place. Lines before the first section belong to no section and are
//   never read.
// - Section and key names match without regard to the case of ASCII
//   letters. With duplicates the first section of a name and the first key
//   of a name in it count; EraseSection removes every section of the name.
// - A value reads back with at most 1023 bytes; in a UTF-16 file the cut
//   falls between characters, so a save writes back what was read.
// - A new key goes after the last non-blank line of its section, a new
//   section at the end of the file. New lines end like the first LF of the
//   lines the save keeps, or of the file as it was read when a save erases
//   every line of it (CRLF in a file of bare CRs); in a file without line
//   ends, as the system's own
//   do: CRLF on Windows, LF on Linux.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/core/Core.h"
#include "platform/files/FileSystem.h"

namespace zemtor {

class TIniFile : public TObject {
public:
    // Remembers the name; touches nothing on disk. A name without a folder
    // lies in SettingsDirectory(); while it is not there, it is read from
    // LegacySettingsDirectory() where there is one (a write starts from that
    // file and goes to the first). Any other name is a path. fs is for tests.
    explicit TIniFile(std::string FileName, TFileSystem* fs = nullptr);
    ~TIniFile() override;

    const std::string& FileName() const { return fileName_; }
    // The file on disk that FileName() stands for, which writes replace.
    std::string Path() const;

    std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const;
    // ReadString's value, and whether the file holds more of it than a read
    // gives back (1023 bytes): whoever splits a value must not take the
    // piece the cut left for a whole item.
    struct TValue {
        std::string Text;
        bool Cut = false;
    };
    TValue ReadValue(std::string_view Section, std::string_view Ident, std::string_view Default) const;
    // The text as ReadString with an empty default; "0x"/"0X" before it reads
    // as "$"; then the component library's integer rules (blanks, sign,
    // decimal or "$" hexadecimal, 32-bit range). Anything else: Default.
    int32_t ReadInteger(std::string_view Section, std::string_view Ident, int32_t Default) const;

    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
    void WriteInteger(std::string_view Section, std::string_view Ident, int32_t Value);
    // Removes the section with all its keys; a missing section is no error.
    void EraseSection(std::string_view Section);

    // Makes the writes inside `changes` one save: the file is read once, the
    // writes change that copy (reads inside see them), and the file is
    // replaced once at the end (also when nothing changed but the text came
    // from the legacy file: the save makes it the user's). When `changes` or
    // the save throws, the file is left as it was. Nested calls join the
    // outer one.
    void Update(const std::function<void()>& changes);

private:
    struct Loaded;
    struct Pending;
    Loaded Load() const;
    // edit gets the text and the line end of the file as it was read.
    void Change(const std::function<bool(std::string&, std::string_view)>& edit);
    void Save(const Loaded& old, const std::string& text);
    bool Replace(const std::string& target, const std::string& bytes, const TFileInfo* like,
                 std::string* backup = nullptr);
    void RemoveDeadTemps(const std::string& target);
    // Raises the error, with the file's path and the system's reason under
    // it (the path left out when none is known).
    [[noreturn]] void Fail(const std::string& path, const std::string& reason) const;
    std::string LegacyPath() const;  // empty: none

    std::string fileName_;
    TFileSystem* fs_;
    // The read buffer, kept between reads only for its capacity: its content
    // is never used again.
    mutable std::unique_ptr<char[]> buffer_;
    mutable size_t capacity_ = 0;
    mutable std::string scratch_;  // the reader's working memory, likewise
    Pending* pending_ = nullptr;   // the open Update, if any (lives in its frame)
};

}  // namespace zemtor

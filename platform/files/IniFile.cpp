#include "platform/files/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/files/FileSystem.h"
#include "platform/files/IniText.h"
#include "platform/files/ReplaceFile.h"
#include "platform/files/SaveSupport.h"
#include "platform/core/SysUtils.h"

namespace zemtor {

namespace {

enum class TReadResult { Ok, Missing, Unreadable, NotAFile };

// Reads a whole regular file into buf[0, size). A FIFO or device is never
// opened for blocking reads and counts as unreadable, like a directory.
TReadResult ReadWhole(TFileSystem& fs, const std::string& path, std::unique_ptr<char[]>& buf, size_t& capacity,
                      size_t& size, TFileInfo& st) {
    size = 0;
    if (path.empty()) return TReadResult::Missing;
    const int fd = fs.Open(path, TOpenFor::Reading);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? TReadResult::Missing : TReadResult::Unreadable;
    TReadResult result = TReadResult::Ok;
    if (!fs.Info(fd, st)) {
        result = TReadResult::Unreadable;
    } else if (!st.Regular) {
        result = TReadResult::NotAFile;
    } else {
        // One more byte than the file holds, so the first read usually ends it.
        size_t want = static_cast<size_t>(st.Size) + 1;
        for (;;) {
            if (capacity < want) {
                size_t grown = std::max(want, capacity + capacity / 2);
                std::unique_ptr<char[]> bigger(new char[grown]);
                std::copy(buf.get(), buf.get() + size, bigger.get());
                buf = std::move(bigger);
                capacity = grown;
            }
            const ssize_t n = fs.Read(fd, buf.get() + size, capacity - size);
            if (n < 0) {
                result = TReadResult::Unreadable;
                break;
            }
            if (n == 0) break;
            size += static_cast<size_t>(n);
            // Having got all Info promised spares a read that only says "end";
            // a file that grew meanwhile is read as it was then.
            if (st.Size > 0 && size >= st.Size) break;
            if (size == capacity) want = capacity + 1;  // no size given (or too small a one)
        }
    }
    const int error = errno;  // the reason the caller gives, not the close's
    fs.Close(fd);
    errno = error;
    return result;
}

// mkdir -p, with the mode the XDG rules ask for directories they create.
bool MakeDirs(TFileSystem& fs, const std::string& dir) {
    if (fs.MakeDir(dir, 0700)) return true;
    if (errno != ENOENT || dir.empty() || DirName(dir) == dir) return false;
    return MakeDirs(fs, DirName(dir)) && fs.MakeDir(dir, 0700);
}

// Whether a directory sync failed only because this folder or its file
// system cannot be synced: no reason to doubt a save that is in place.
bool CannotSync(int error) {
    return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == EACCES || error == EPERM ||
           error == EROFS;
}

}  // namespace

// What a write starts from: the file as it is now.
struct TIniFile::Loaded {
    std::string Target;  // the file a save replaces (links followed)
    bool Exists = false;
    TFileInfo Info;           // its mode, owner and group, which a save keeps
    ini::TDocument Doc;       // the file's, or the legacy file's while the user has none
    bool FromLegacy = false;  // Doc is the legacy file's
};

struct TIniFile::Pending {
    Loaded Old;
    std::string Text;
};

TIniFile::TIniFile(std::string FileName, TFileSystem* fs)
    : fileName_(std::move(FileName)), fs_(fs ? fs : &TFileSystem::Native()) {}

TIniFile::~TIniFile() = default;

std::string TIniFile::Path() const {
    if (HasFolder(fileName_)) return fileName_;
    const std::string dir = fs_->SettingsFolder();
    return dir.empty() ? std::string() : JoinPath(dir, fileName_);
}

std::string TIniFile::LegacyPath() const {
    if (HasFolder(fileName_)) return {};
    const std::string dir = fs_->LegacySettingsFolder(fileName_);
    return dir.empty() ? std::string() : JoinPath(dir, fileName_);
}

void TIniFile::Fail(const std::string& path, const std::string& reason) const {
    throw Exception("Unable to write to " + fileName_, path.empty() ? reason : files::FullPath(path) + "\n" + reason);
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const {
    return ReadValue(Section, Ident, Default).Text;
}

TIniFile::TValue TIniFile::ReadValue(std::string_view Section, std::string_view Ident, std::string_view Default) const {
    bool cut = false;
    if (pending_) {
        const auto v = ini::FindValue(pending_->Text, Section, Ident, pending_->Old.Doc.Encoding, &cut);
        return v ? TValue{std::string(*v), cut} : TValue{std::string(Default)};
    }
    size_t size;
    TFileInfo st;
    TReadResult read = ReadWhole(*fs_, Path(), buffer_, capacity_, size, st);
    if (read == TReadResult::Missing) read = ReadWhole(*fs_, LegacyPath(), buffer_, capacity_, size, st);
    if (read != TReadResult::Ok) return {std::string(Default)};
    auto v = ini::FindValueInFile(std::string_view(buffer_.get(), size), Section, Ident, scratch_, &cut);
    return v ? TValue{std::move(*v), cut} : TValue{std::string(Default)};
}

int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int32_t Default) const {
    std::string s = ReadString(Section, Ident, "");
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.replace(0, 2, "$");
    int32_t v;
    return TryStrToInt(s, v, /*signedHex=*/true) ? v : Default;
}

void TIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
    // A line break would turn one value into several lines of the file.
    if (!ini::FitsOnLine(Section) || !ini::FitsOnLine(Ident) || !ini::FitsOnLine(Value))
        Fail(Path(), files::Reason(EINVAL));
    Change([&](std::string& text, std::string_view nl) { return ini::WriteValue(text, Section, Ident, Value, nl); });
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int32_t Value) {
    WriteString(Section, Ident, std::to_string(Value));
}

void TIniFile::EraseSection(std::string_view Section) {
    Change([&](std::string& text, std::string_view) { return ini::EraseSection(text, Section); });
}

void TIniFile::Update(const std::function<void()>& changes) {
    if (pending_) {
        changes();
        return;
    }
    Pending p{Load(), {}};
    p.Text = p.Old.Doc.Text;
    pending_ = &p;
    try {
        changes();
    } catch (...) {
        pending_ = nullptr;
        throw;
    }
    pending_ = nullptr;
    // Saving what the legacy file holds still makes it the user's own: the
    // dialog's OK on the system's example trains keeps them as they are
    // now, whatever becomes of that file.
    if (p.Text != p.Old.Doc.Text || p.Old.FromLegacy) Save(p.Old, p.Text);
}

void TIniFile::Change(const std::function<bool(std::string&, std::string_view)>& edit) {
    if (pending_) {
        edit(pending_->Text, ini::LineEnd(pending_->Text, pending_->Old.Doc.Text));
        return;
    }
    Loaded old = Load();
    std::string text = old.Doc.Text;
    // A change that changes nothing writes nothing (and so cannot fail).
    if (edit(text, ini::LineEnd(old.Doc.Text)) && text != old.Doc.Text) Save(old, text);
}

TIniFile::Loaded TIniFile::Load() const {
    Loaded l;
    const std::string path = Path();
    if (!path.empty()) {
        l.Target = files::FinalTarget(path);
        if (l.Target.empty()) Fail(path, files::Reason(errno));
    }
    std::unique_ptr<char[]> buf;
    size_t capacity = 0, size = 0;
    TFileInfo st;
    switch (ReadWhole(*fs_, l.Target, buf, capacity, size, st)) {
        case TReadResult::Missing:
            // The first save of a user who has only the legacy file starts from
            // it, so that its other sections carry over too; it is left as it
            // is, and one we cannot read counts as none.
            if (ReadWhole(*fs_, LegacyPath(), buf, capacity, size, st) == TReadResult::Ok) {
                l.Doc = ini::Decode(std::string_view(buf.get(), size));
                l.FromLegacy = true;
            }
            break;
        // What we cannot read we must not overwrite.
        case TReadResult::Unreadable:
            Fail(l.Target, files::Reason(errno));
        case TReadResult::NotAFile:
            Fail(l.Target, "Not a regular file");
        case TReadResult::Ok:
            l.Exists = true;
            l.Info = st;
            l.Doc = ini::Decode(std::string_view(buf.get(), size));
            break;
    }
    return l;
}

// Replaces `target` by a new file holding `bytes` (with the mode, owner and
// group of `like`, when given):
// written beside it under a temporary name, synced, renamed over it. False
// when a step fails, with errno the failed step's; the temporary file is
// gone then and `target` untouched.
// With `backup`, the old file keeps a second name beside it (empty when the
// file system cannot give one), which the caller clears away.
bool TIniFile::Replace(const std::string& target, const std::string& bytes, const TFileInfo* like,
                       std::string* backup) {
    const std::string dir = DirName(target);
    const auto fresh = [&] {
        // In steps, as in RemoveDeadTemps (GCC 12's false -Wrestrict).
        std::string name = ".";
        name += BaseName(target);
        name += '.';
        name += files::TempSuffix();
        return JoinPath(dir, name);
    };
    const auto secondName = [&] {
        if (!backup) return true;
        // Named like a temporary file, so that a save killed from here on
        // leaves nothing the next one does not clear away. Without a second
        // name the save goes on: only a failed folder sync needs it.
        backup->clear();
        for (int attempt = 0; attempt < 100 && backup->empty(); ++attempt) {
            std::string name = fresh();
            if (fs_->Link(target, name)) *backup = std::move(name);
            else if (errno != EEXIST) break;
        }
        return true;
    };
    if (files::ReplaceFile(*fs_, target, bytes, like, fresh, secondName)) return true;
    if (backup && !backup->empty()) {
        const int error = errno;
        fs_->Remove(*backup), backup->clear();
        errno = error;
    }
    return false;
}

// Temporary files of saves that were killed before their rename, named as
// Replace names them: only while no save lives beside them (TLiveSave).
void TIniFile::RemoveDeadTemps(const std::string& target) {
    const std::string dir = DirName(target);
    // Appended in steps: GCC 12 at -O3 sees a false overlap (-Wrestrict)
    // inside std::string in "." + name + ".".
    std::string prefix = ".";
    prefix += BaseName(target);
    prefix += '.';
    files::RemoveUnheld(*fs_, dir, [&](std::string_view name) {
        return name.size() == prefix.size() + files::kTempSuffixLength && name.starts_with(prefix) &&
               name.find_first_not_of(files::kTempSuffixDigits, prefix.size()) == std::string_view::npos;
    });
}

void TIniFile::Save(const Loaded& old, const std::string& text) {
    if (old.Target.empty()) Fail({}, files::Reason(ENOENT));  // no folder for the settings is known
    // A read-only file stays as it is.
    if (old.Exists && !fs_->Writable(old.Target)) Fail(old.Target, files::Reason(errno));
    // The settings directory is ours to create; a directory named in a path
    // is the caller's.
    if (!HasFolder(fileName_)) {
        if (!MakeDirs(*fs_, fs_->SettingsFolder())) Fail(old.Target, files::Reason(errno));
    }
    // Our temporary files are a living save's until we return: no other
    // save's clean-up takes them, and ours runs when no save lives beside us.
    const files::TLiveSave alive(DirName(old.Target), [&] { RemoveDeadTemps(old.Target); });
    ini::TDocument doc{old.Doc.Encoding, text, old.Doc.Trailer};
    std::string backup;  // the old file's second name
    if (!Replace(old.Target, ini::Encode(doc), old.Exists ? &old.Info : nullptr, old.Exists ? &backup : nullptr))
        Fail(old.Target, files::Reason(errno));
    const std::string dir = DirName(old.Target);
    if (fs_->SyncDir(dir) || CannotSync(errno)) {
        if (!backup.empty()) fs_->Remove(backup);
        return;
    }
    const int syncError = errno;
    // The rename may not survive a power cut: put the old file back, so that
    // the error we report describes what is on disk. Renaming its second name
    // over the new file needs no sync (the disk may be refusing every one),
    // and its bytes have long been there. Without a second name only a new
    // copy is left, which needs syncs of its own.
    bool restored;
    if (!old.Exists) restored = fs_->Remove(old.Target);
    else if (!backup.empty()) restored = fs_->Rename(backup, old.Target);
    else restored = Replace(old.Target, ini::Encode(old.Doc), &old.Info);
    if (!restored) {
        // The new file stays, whole, and every read sees it: an error would
        // claim the old one. After a power cut the disk holds either.
        if (!backup.empty()) fs_->Remove(backup);
        return;
    }
    fs_->SyncDir(dir);
    Fail(old.Target, files::Reason(syncError));
}

}  // namespace zemtor

#pragma once
// The text of an INI file in memory, without any file around it: decoding the
// bytes (byte-order marks, UTF-16), finding a key's value, and the three
// changes TIniFile makes. TIniFile.h describes the syntax; this is where it
// is read. Every change touches only the lines it is about, and
// Encode(Decode(bytes)) gives back the same bytes for any input.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zemtor::ini {

enum class TEncoding { Bytes, Utf8Bom, Utf16LE, Utf16BE };

// The file's text as the scanner sees it: bytes, or UTF-16 turned into UTF-8.
struct TDocument {
    TEncoding Encoding = TEncoding::Bytes;
    std::string Text;     // without the byte-order mark
    std::string Trailer;  // an odd last byte of a UTF-16 file, kept as it was
};

TDocument Decode(std::string_view bytes);
std::string Encode(const TDocument& doc);
// The text to scan without copying, when the bytes need no decoding (no
// UTF-16): the bytes past a UTF-8 mark. nullopt for UTF-16.
std::optional<std::string_view> PlainText(std::string_view bytes);

constexpr size_t kMaxValue = 1023;  // bytes a read gives back

// The line end of a file that has none yet: the system's own, as its
// editors and profile functions write it (Notepad before Windows 10 1809
// shows a Windows file with LF alone as one line).
#ifdef _WIN32
inline constexpr std::string_view kSystemNewLine = "\r\n";
#else
inline constexpr std::string_view kSystemNewLine = "\n";
#endif

// The value of the first key Ident in the first section Section, up to a
// NUL, trimmed, unquoted and cut to kMaxValue bytes; nullopt when the
// section, the key or its "=" is missing. Names are trimmed and match
// without regard to ASCII case. `encoding` is the file's: in a UTF-16 file
// the cut falls before the character it would split, so that the value is
// whole characters of what the file holds and a save writes back exactly
// what was read; other files are bytes, cut where the count ends. `cut`,
// when given, tells whether the value was cut.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view Section, std::string_view Ident,
                                          TEncoding encoding = TEncoding::Bytes, bool* cut = nullptr);

// The same value, found in the bytes of a whole file, whatever its
// encoding: FindValue(Decode(bytes).Text, ..., its encoding). A UTF-16 file
// is scanned where it lies and only the value is decoded, so that a read of
// one key costs no copy of the file's text; `scratch` is working memory the
// caller may keep for its capacity between calls.
std::optional<std::string> FindValueInFile(std::string_view bytes, std::string_view Section, std::string_view Ident,
                                           std::string& scratch, bool* cut = nullptr);

// The line end new lines of a text get: that of its first LF, CRLF in a
// text of bare CRs, the system's in a text without line ends.
std::string_view LineEnd(std::string_view text);
// The line end of a text being changed, which began as `from`: its own, or
// from's while it has none (every section erased on the way keeps the
// file's style). A save of what it wrote chooses the same again.
std::string_view LineEnd(std::string_view text, std::string_view from);

// The changes; each returns whether the text changed. A value that a read
// would change (blanks at its ends, or wrapped in a pair of quotes) is
// written in double quotes, which the read takes off again.
// New lines end with `lineEnd`, by default LineEnd(text); a caller making
// several changes passes that of the text it started from, so that a text
// emptied on the way (every section erased) keeps its style.
bool WriteValue(std::string& text, std::string_view Section, std::string_view Ident, std::string_view Value,
                std::optional<std::string_view> lineEnd = std::nullopt);
bool EraseSection(std::string& text, std::string_view Section);

// True when a section, key or value can be written as one line: no line
// break and no NUL, which would break the lines around it. Every value a
// read gives back is such a value.
bool FitsOnLine(std::string_view s);

}  // namespace zemtor::ini

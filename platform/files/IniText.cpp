#include "platform/files/IniText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/SysUtils.h"
#include "platform/core/Unicode.h"

namespace zemtor::ini {

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

size_t Find(std::string_view t, char c, size_t from, size_t to) {
    if (from >= to) return npos;
    const void* p = std::memchr(t.data() + from, c, to - from);
    return p ? static_cast<size_t>(static_cast<const char*>(p) - t.data()) : npos;
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The first CR or LF at or after pos; npos when there is none. By memchr in
// growing windows: a line is found as fast as with one memchr for LF, and a
// file of bare CRs without a single LF is still scanned once, not once a line.
size_t FindLineEnd(std::string_view t, size_t pos) {
    for (size_t window = 64; pos < t.size(); pos += window, window = std::min<size_t>(window * 2, 1 << 16)) {
        const size_t to = std::min(t.size(), pos + window);
        const size_t lf = Find(t, '\n', pos, to);
        const size_t cr = Find(t, '\r', pos, lf == npos ? to : lf);
        if (cr != npos) return cr;
        if (lf != npos) return lf;
    }
    return npos;
}

// One line: [Begin, End) is its text without the line end, Next the start of
// the line after it. A line ends at LF, at CRLF or at a CR alone, as people's
// editors end them.
struct TLine {
    size_t Begin, End, Next;
};

TLine LineAt(std::string_view t, size_t pos) {
    const size_t end = FindLineEnd(t, pos);
    if (end == npos) return {pos, t.size(), t.size()};
    const bool crlf = t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n';
    return {pos, end, end + (crlf ? 2 : 1)};
}

// The blank-trimmed part of a line.
struct TTrimmed {
    size_t Begin, End;
};

TTrimmed Content(std::string_view t, const TLine& l) {
    size_t b = l.Begin, e = l.End;
    while (b < e && IsBlank(t[b])) ++b;
    while (e > b && IsBlank(t[e - 1])) --e;
    return {b, e};
}

// The next line at or after pos that opens a section: its start, and its name
// in `name`; npos when there is none. Hops from "[" to "[", which is what
// makes a scan through many foreign sections cheap.
size_t NextHeader(std::string_view t, size_t pos, std::string_view& name) {
    while (pos < t.size()) {
        const size_t open = Find(t, '[', pos, t.size());
        if (open == npos) return npos;
        size_t start = open;
        while (start > 0 && !IsLineEnd(t[start - 1]) && IsBlank(t[start - 1])) --start;
        const TLine line = LineAt(t, start);
        if (start == 0 || IsLineEnd(t[start - 1])) {
            const size_t close = Find(t, ']', open + 1, line.End);
            if (close != npos) {
                name = Trim(t.substr(open + 1, close - open - 1));
                return start;
            }
        }
        pos = line.Next;
    }
    return npos;
}

struct TSection {
    size_t Header, Body, End;  // header line start, first body line, next header or end
};

bool IsBlankInLine(char c) { return !IsLineEnd(c) && IsBlank(c); }

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameAsciiAt(std::string_view t, size_t at, std::string_view name) {
    if (t.size() - at < name.size()) return false;
    // Most candidates differ in their first letter; spare them the call.
    if (!name.empty() && FoldAscii(t[at]) != FoldAscii(name[0])) return false;
    return SameTextAscii(t.substr(at, name.size()), name);
}

// The first section called `name`. Most "[" open a section of another name,
// so each is first checked against the name, and only a match pays for
// finding its line.
std::optional<TSection> FindSection(std::string_view t, std::string_view name, size_t from = 0) {
    // A header ends at its first "]" and within its line: no such name matches.
    if (name.find_first_of("]\r\n") != std::string_view::npos) return std::nullopt;
    for (size_t open = Find(t, '[', from, t.size()); open != npos; open = Find(t, '[', open + 1, t.size())) {
        size_t k = open + 1;
        while (k < t.size() && IsBlankInLine(t[k])) ++k;
        if (!SameAsciiAt(t, k, name)) continue;
        k += name.size();
        while (k < t.size() && IsBlankInLine(t[k])) ++k;
        if (k == t.size() || t[k] != ']') continue;
        size_t start = open;
        while (start > 0 && IsBlankInLine(t[start - 1])) --start;
        if (start > 0 && !IsLineEnd(t[start - 1])) continue;  // "[" inside a line
        const size_t body = LineAt(t, start).Next;
        std::string_view next;
        const size_t after = NextHeader(t, body, next);
        return TSection{start, body, after == npos ? t.size() : after};
    }
    return std::nullopt;
}

struct TKey {
    TLine Line;
    size_t NameEnd;  // end of the trimmed line when there is no "="
    size_t Equals;   // npos: a line without "="
};

std::optional<TKey> FindKey(std::string_view t, const TSection& s, std::string_view name) {
    for (size_t pos = s.Body; pos < s.End;) {
        const TLine l = LineAt(t, pos);
        const TTrimmed c = Content(t, l);
        if (c.Begin < c.End) {
            const size_t eq = Find(t, '=', c.Begin, c.End);
            const std::string_view key = Trim(t.substr(c.Begin, (eq == npos ? c.End : eq) - c.Begin));
            if (SameTextAscii(key, name)) return TKey{l, c.End, eq};
        }
        pos = l.Next;
    }
    return std::nullopt;
}

// The line end new lines get: the file's own (that of its first LF), the
// system's for a file without line ends. A file whose lines end in bare CRs
// gets CRLF, and the CR at its end its LF (EndOfLastLine), so it counts as
// CRLF from then on: the style must not change between a save and the next.
std::string_view NewLine(std::string_view t) {
    const size_t lf = Find(t, '\n', 0, t.size());
    if (lf == npos) return Find(t, '\r', 0, t.size()) != npos ? "\r\n" : kSystemNewLine;
    return lf > 0 && t[lf - 1] == '\r' ? "\r\n" : "\n";
}

// What goes before a line added after `t`: a line end when t's last line has
// none. A CR alone ends a line already; in a CRLF file it gets its LF, so
// that the lines added after it end alike.
std::string_view EndOfLastLine(std::string_view t, std::string_view nl) {
    if (t.empty() || t.back() == '\n') return {};
    if (t.back() == '\r') return nl == "\r\n" ? "\n" : "";
    return nl;
}


void AppendUnit(std::string& out, uint32_t u, bool le) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    if (le) out += lo, out += hi;
    else out += hi, out += lo;
}

bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

uint32_t UnitAt(std::string_view bytes, bool le, size_t k) {
    const auto a = static_cast<unsigned char>(bytes[2 * k]);
    const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return le ? (a | (b << 8)) : ((a << 8) | b);
}

// The code point at UTF-16 unit k of the bytes (k advanced past it): a
// surrogate pair below unit `end` is one code point, a lone surrogate
// stands for itself.
uint32_t NextUnitCodePoint(std::string_view bytes, bool le, size_t& k, size_t end) {
    uint32_t u = UnitAt(bytes, le, k++);
    if (u >= 0xD800 && u <= 0xDBFF && k < end) {
        const uint32_t v = UnitAt(bytes, le, k);
        if (v >= 0xDC00 && v <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
            ++k;
        }
    }
    return u;
}

size_t Utf8Length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// The UTF-16 text as one byte per unit: ASCII as itself, every other unit
// as 0x80, which no name, blank or mark of the syntax is. The scanner finds
// the same lines, names and values in it as in the decoded text, at unit
// positions, for names that are ASCII.
void ShadowOfUtf16(std::string_view bytes, bool le, std::string& out) {
    const size_t units = bytes.size() / 2;
    out.resize(units - 1);  // without the mark
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 2;
    const size_t lo = le ? 0 : 1, hi = 1 - lo;
    char* o = out.data();
    for (size_t k = 0; k + 1 < units; ++k) {
        const unsigned char l = p[2 * k + lo], h = p[2 * k + hi];
        o[k] = (h | (l & 0x80)) ? '\x80' : static_cast<char>(l);
    }
}

bool IsAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Where the value lies: trimmed and without its quotes, not yet cut.
struct TRange {
    size_t Begin, End;
};

std::optional<TRange> ValueRange(std::string_view text, std::string_view Section, std::string_view Ident) {
    const auto s = FindSection(text, Trim(Section));
    if (!s) return std::nullopt;
    const auto k = FindKey(text, *s, Trim(Ident));
    if (!k || k->Equals == npos) return std::nullopt;
    size_t b = k->Equals + 1, e = k->NameEnd;
    // The value ends at a NUL, as a C string does: what follows it on the
    // line is no part of it, and a save can write back what was read.
    if (const size_t nul = Find(text, '\0', b, e); nul != npos) e = nul;
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    if (e - b >= 2 && (text[b] == '"' || text[b] == '\'') && text[e - 1] == text[b]) ++b, --e;
    return TRange{b, e};
}

// A value the read would not give back as it is: blanks at an end are
// trimmed, a pair of quotes around it taken off.
bool NeedsQuotes(std::string_view v) {
    if (v.empty()) return false;
    if (IsBlank(v.front()) || IsBlank(v.back())) return true;
    return v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0];
}

std::string AsWritten(std::string_view v) {
    if (!NeedsQuotes(v)) return std::string(v);
    std::string q = "\"";
    q.append(v).append("\"");
    return q;
}

}  // namespace

std::optional<std::string_view> PlainText(std::string_view bytes) {
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return std::nullopt;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return bytes.substr(3);
    return bytes;
}

TDocument Decode(std::string_view bytes) {
    TDocument doc;
    if (const auto plain = PlainText(bytes)) {
        doc.Encoding = plain->size() == bytes.size() ? TEncoding::Bytes : TEncoding::Utf8Bom;
        doc.Text = std::string(*plain);
        return doc;
    }
    const bool le = bytes[0] == '\xFF';
    doc.Encoding = le ? TEncoding::Utf16LE : TEncoding::Utf16BE;
    const size_t units = bytes.size() / 2;
    doc.Text.reserve(units);
    for (size_t k = 1; k < units;) AppendUtf8(doc.Text, NextUnitCodePoint(bytes, le, k, units));
    if (bytes.size() % 2) doc.Trailer = std::string(1, bytes.back());
    return doc;
}

std::string Encode(const TDocument& doc) {
    switch (doc.Encoding) {
        case TEncoding::Bytes:
            return doc.Text;
        case TEncoding::Utf8Bom:
            return "\xEF\xBB\xBF" + doc.Text;
        case TEncoding::Utf16LE:
        case TEncoding::Utf16BE:
            break;
    }
    const bool le = doc.Encoding == TEncoding::Utf16LE;
    std::string out;
    out.reserve(2 * doc.Text.size() + 2 + doc.Trailer.size());
    AppendUnit(out, 0xFEFF, le);
    for (size_t i = 0; i < doc.Text.size();) {
        // A byte that starts no valid sequence stands for itself, as in
        // Latin-1: the program may write any bytes, and they must still
        // land in the file.
        const uint32_t cp = NextCodePoint(doc.Text, i, TUtf8Policy::Latin1);
        if (cp >= 0x10000) {
            AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10), le);
            AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), le);
        } else {
            AppendUnit(out, cp, le);
        }
    }
    return out + doc.Trailer;
}

std::optional<std::string_view> FindValue(std::string_view text, std::string_view Section, std::string_view Ident,
                                          TEncoding encoding, bool* cut) {
    const auto r = ValueRange(text, Section, Ident);
    if (!r) return std::nullopt;
    const std::string_view v = text.substr(r->Begin, r->End - r->Begin);
    if (cut) *cut = v.size() > kMaxValue;
    if (v.size() <= kMaxValue) return v;
    size_t at = kMaxValue;
    if (encoding == TEncoding::Utf16LE || encoding == TEncoding::Utf16BE) {
        // The text came from UTF-16, so it is whole UTF-8 sequences: back
        // off to the start of the one the count ends in.
        for (int i = 0; i < 3 && at > 0 && IsCont(static_cast<unsigned char>(v[at])); ++i) --at;
    }
    return v.substr(0, at);
}

std::optional<std::string> FindValueInFile(std::string_view bytes, std::string_view Section, std::string_view Ident,
                                           std::string& scratch, bool* cut) {
    if (const auto plain = PlainText(bytes)) {
        const auto v = FindValue(*plain, Section, Ident, TEncoding::Bytes, cut);
        return v ? std::optional<std::string>(*v) : std::nullopt;
    }
    const bool le = bytes[0] == '\xFF';
    if (!IsAscii(Section) || !IsAscii(Ident)) {
        // Such a name is only matched rightly in the decoded text (the
        // program's own names are all ASCII).
        const TDocument doc = Decode(bytes);
        const auto v = FindValue(doc.Text, Section, Ident, doc.Encoding, cut);
        return v ? std::optional<std::string>(*v) : std::nullopt;
    }
    ShadowOfUtf16(bytes, le, scratch);
    const auto r = ValueRange(scratch, Section, Ident);
    if (!r) return std::nullopt;
    // Shadow position p is unit p + 1 (after the mark). The value is
    // bounded by ASCII units or the end, so no pair is split at its ends.
    std::string v;
    const size_t end = r->End + 1;
    if (cut) *cut = false;
    for (size_t k = r->Begin + 1; k < end;) {
        const uint32_t cp = NextUnitCodePoint(bytes, le, k, end);
        if (v.size() + Utf8Length(cp) > kMaxValue) {
            if (cut) *cut = true;
            break;
        }
        AppendUtf8(v, cp);
    }
    return v;
}

std::string_view LineEnd(std::string_view text) { return NewLine(text); }

std::string_view LineEnd(std::string_view text, std::string_view from) {
    return text.find_first_of("\r\n") != std::string_view::npos ? NewLine(text) : NewLine(from);
}

bool WriteValue(std::string& text, std::string_view Section, std::string_view Ident, std::string_view Value,
                std::optional<std::string_view> lineEnd) {
    const std::string written = AsWritten(Value);
    const std::string_view nl = lineEnd ? *lineEnd : NewLine(text);
    const auto s = FindSection(text, Trim(Section));
    if (!s) {
        std::string add(EndOfLastLine(text, nl));
        add.append("[").append(Section).append("]").append(nl);
        add.append(Ident).append("=").append(written).append(nl);
        text += add;
        return true;
    }
    if (const auto k = FindKey(text, *s, Trim(Ident))) {
        // The line keeps its key as the file spells it; only the value changes.
        if (k->Equals == npos) {
            std::string v = "=";
            v.append(written);
            text.replace(k->NameEnd, k->Line.End - k->NameEnd, v);
            return true;
        }
        const size_t from = k->Equals + 1;
        if (std::string_view(text).substr(from, k->Line.End - from) == written) return false;
        text.replace(from, k->Line.End - from, written);
        return true;
    }
    // After the section's last non-blank line, so blank lines before the
    // next section stay where they are.
    size_t at = s->Body;
    for (size_t pos = s->Body; pos < s->End;) {
        const TLine l = LineAt(text, pos);
        const TTrimmed c = Content(text, l);
        if (c.Begin < c.End) at = l.Next;
        pos = l.Next;
    }
    std::string add(EndOfLastLine(std::string_view(text).substr(0, at), nl));
    add.append(Ident).append("=").append(written).append(nl);
    text.insert(at, add);
    return true;
}

bool EraseSection(std::string& text, std::string_view Section) {
    const std::string_view name = Trim(Section);
    bool changed = false;
    size_t from = 0;
    while (const auto s = FindSection(text, name, from)) {
        text.erase(s->Header, s->End - s->Header);
        from = s->Header;
        changed = true;
    }
    return changed;
}

bool FitsOnLine(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) == npos; }

}  // namespace zemtor::ini

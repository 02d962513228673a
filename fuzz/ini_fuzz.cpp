// Fuzzes the INI reader and the changes a save makes, on any bytes as the
// file: nothing may crash or hang, decoding must lose no byte, a read from the
// file's bytes finds what a read of its decoded text finds, a written key
// (blanks and quotes in it too) must read back, other keys must read as
// before, and a second save of the six slots must give the same text as the
// first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/IniText.h"
#include "platform/core/SysUtils.h"

using namespace zemtor;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "ini_fuzz: %s\n", what);
        std::abort();
    }
}

struct Probe {
    std::string section, key;
};

std::vector<Probe> Probes(std::string_view text) {
    std::vector<std::string> sections = {"Tren1", "Tren2", "Tren3", "tren3", "Tren6", "Other", "", " Tren4 "};
    // A name the input itself uses, so odd headers get looked up too.
    const size_t open = text.find('[');
    if (open != std::string_view::npos) {
        const size_t close = text.find(']', open);
        if (close != std::string_view::npos && close - open < 40)
            sections.emplace_back(text.substr(open + 1, close - open - 1));
    }
    const char* keys[] = {"Titular", "DT", "dt", "Composicion", "Direccion", "Velocidad", "x", ""};
    std::vector<Probe> probes;
    for (const auto& s : sections)
        for (const char* k : keys) probes.push_back({s, k});
    return probes;
}

std::vector<std::optional<std::string>> Read(std::string_view text, const std::vector<Probe>& probes,
                                             ini::TEncoding encoding) {
    std::vector<std::optional<std::string>> values;
    for (const Probe& p : probes) {
        const auto v = ini::FindValue(text, p.section, p.key, encoding);
        if (v) {
            Check(v->size() <= ini::kMaxValue, "value longer than 1023");
            // A value ends at a NUL, and a CR alone ends a line: what is read
            // can always be written back.
            Check(v->find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos,
                  "a value read holds a line end or a NUL");
            int32_t n;
            TryStrToInt(*v, n, true);
        }
        values.push_back(v ? std::optional<std::string>(*v) : std::nullopt);
    }
    return values;
}

bool Touches(const Probe& p, std::string_view section, std::string_view key) {
    const auto trim = [](std::string_view s) {
        const std::string_view blanks = " \t\r\n\v\f";
        const size_t b = s.find_first_not_of(blanks);
        return b == std::string_view::npos ? std::string_view() : s.substr(b, s.find_last_not_of(blanks) - b + 1);
    };
    return SameTextAscii(trim(p.section), section) && (key.empty() || SameTextAscii(p.key, key));
}

// What the dialog's save does to the text: erase the six, write thirty keys.
std::string SaveSlots(std::string text, const std::string& name, const std::string& odd) {
    for (int n = 1; n <= 6; ++n) ini::EraseSection(text, "Tren" + std::to_string(n));
    for (int n = 1; n <= 6; ++n) {
        const std::string s = "Tren" + std::to_string(n);
        ini::WriteValue(text, s, "Titular", n % 2 ? odd : "");
        ini::WriteValue(text, s, "DT", "269");
        ini::WriteValue(text, s, "Composicion", name + ",J,");
        ini::WriteValue(text, s, "Direccion", n % 2 ? "Izquierda" : "Derecha");
        ini::WriteValue(text, s, "Velocidad", std::to_string(n - 3));
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ini::TDocument doc = ini::Decode(bytes);
    Check(ini::Encode(doc) == bytes, "decoding lost bytes");
    if (const auto plain = ini::PlainText(bytes)) Check(*plain == doc.Text, "plain text differs from the decoded");

    const std::vector<Probe> probes = Probes(doc.Text);
    const auto before = Read(doc.Text, probes, doc.Encoding);
    // The file's reader scans UTF-16 where it lies: it must find the same.
    std::string scratch;
    for (size_t i = 0; i < probes.size(); ++i) {
        bool cutInFile = false, cutInText = false;
        Check(ini::FindValueInFile(bytes, probes[i].section, probes[i].key, scratch, &cutInFile) == before[i],
              "reading the file's bytes differs from reading its decoded text");
        ini::FindValue(doc.Text, probes[i].section, probes[i].key, doc.Encoding, &cutInText);
        Check(cutInFile == cutInText, "the file's bytes and its decoded text differ in where a value is cut");
    }

    // One key written: it reads back, nothing else moves.
    std::string written = doc.Text;
    ini::WriteValue(written, "Tren3", "DT", "x9");
    Check(ini::FindValue(written, "Tren3", "DT") == std::string_view("x9"), "written key does not read back");
    Check(!ini::WriteValue(written, "Tren3", "DT", "x9"), "writing the same value changed the text");
    const auto afterWrite = Read(written, probes, doc.Encoding);
    for (size_t i = 0; i < probes.size(); ++i)
        if (!Touches(probes[i], "Tren3", "DT")) Check(afterWrite[i] == before[i], "a write changed another key");

    // One section erased: gone, nothing else moves, and a second erase is a no-op.
    std::string erased = doc.Text;
    ini::EraseSection(erased, "Tren3");
    Check(!ini::EraseSection(erased, "tren3"), "second erase changed the text");
    const auto afterErase = Read(erased, probes, doc.Encoding);
    for (size_t i = 0; i < probes.size(); ++i)
        Check(Touches(probes[i], "Tren3", "") ? !afterErase[i] : afterErase[i] == before[i],
              "an erase changed the wrong keys");

    // The save: reads back, other sections as before, and is stable. One
    // value is any printable ASCII of the input, blanks and quotes at its
    // ends too, which only quotes keep as it is.
    std::string name, odd;
    for (size_t i = 0; i < size && name.size() < 12; ++i) {
        const char c = static_cast<char>(data[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') name += c;
    }
    for (size_t i = size; i-- > 0 && odd.size() < 16;) {
        const char c = static_cast<char>(data[i]);
        if ((c >= ' ' && c <= '~') || c == '\t') odd += c;
    }
    const std::string once = SaveSlots(doc.Text, name, odd);
    Check(SaveSlots(once, name, odd) == once, "a second save changed the file");
    for (int n = 1; n <= 6; ++n) {
        const std::string s = "Tren" + std::to_string(n);
        Check(ini::FindValue(once, s, "Titular") == std::string_view(n % 2 ? odd : ""),
              "saved name does not read back");
        Check(ini::FindValue(once, s, "Composicion") == std::string_view(name + ",J,"),
              "saved list does not read back");
        Check(ini::FindValue(once, s, "Velocidad") == std::string_view(std::to_string(n - 3)),
              "saved speed does not read back");
    }
    const auto afterSave = Read(once, probes, doc.Encoding);
    for (size_t i = 0; i < probes.size(); ++i) {
        bool slot = false;
        for (int n = 1; n <= 6; ++n) slot = slot || Touches(probes[i], "Tren" + std::to_string(n), "");
        if (!slot) Check(afterSave[i] == before[i], "a save changed another section");
    }

    // The changed text survives its encoding.
    const ini::TDocument saved{doc.Encoding, once, doc.Trailer};
    Check(ini::Decode(ini::Encode(saved)).Text == once, "saved text does not survive its encoding");
    return 0;
}

// Fuzzes the settings file as the program reads it: any bytes as Zemtor.INI,
// read by the slot reader for the six slots (with the dialog's fallback and
// the scene's) and key by key, then saved by the dialog and read again.
// Nothing may crash; the slot reader agrees with the keys' own values by the
// rules, for both fallbacks; the speed follows the integer rules; whatever
// was read can be saved; a saved file reads back as the slots that were read
// (values in quotes, with blanks at their ends and cut long values
// included), keeps every other section, and saving the same slots again
// changes no byte.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/files/IniText.h"
#include "platform/core/SysUtils.h"
#include "settings/TrainSettings.h"

using namespace zemtor;

namespace {

void Check(bool ok, const std::string& what) { zemtor::fuzz::Check(ok, "settings_fuzz", what); }

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// No value read from the file holds what no line can take (a line end, a
// NUL): a value ends at a NUL, and a CR alone ends a line.
bool Writable(const std::string& value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// The wagons by the rules: every comma closes a name, and the text after the
// last one is a name too, unless it is what the read's cut left of one.
std::vector<std::string> Wagons(const TIniFile::TValue& list) {
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t comma; (comma = list.Text.find(',', start)) != std::string::npos; start = comma + 1)
        names.push_back(list.Text.substr(start, comma - start));
    if (start < list.Text.size() && !list.Cut) names.push_back(list.Text.substr(start));
    return names;
}

// The names of the sections the input has that are no slot's, as the reader
// takes them: a line whose first non-blank is "[" and that holds a "]".
std::vector<std::string> OtherSections(std::string_view text) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size() && names.size() < 8) {
        size_t end = text.find_first_of("\r\n", at);  // a CR alone ends a line too
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const std::string_view blanks = " \t\r\v\f";  // the reader's blanks
        const size_t b = line.find_first_not_of(blanks);
        if (b == std::string_view::npos || line[b] != '[') continue;
        const size_t close = line.find(']', b);
        if (close == std::string_view::npos) continue;
        std::string_view name = line.substr(b + 1, close - b - 1);
        const size_t nb = name.find_first_not_of(blanks), ne = name.find_last_not_of(blanks);
        name = nb == std::string_view::npos ? std::string_view() : name.substr(nb, ne - nb + 1);
        bool slot = false;
        for (int n = 1; n <= kTrainSlotCount; ++n) slot = slot || SameTextAscii(name, TrainSection(n));
        if (!slot) names.emplace_back(name);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = zemtor::fuzz::ScratchDir() + "/Zemtor.INI";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    TIniFile ini(path);
    TTrainSlots slots;
    for (int n = 1; n <= kTrainSlotCount; ++n) {
        const std::string section = TrainSection(n);
        const TrainSlot left = ReadTrainSlot(ini, n, TTrainDirection::Left);
        const TrainSlot right = ReadTrainSlot(ini, n, TTrainDirection::Right);
        slots[static_cast<size_t>(n - 1)] = left;

        // The keys one by one, with the scene's defaults: what the slots are
        // checked against.
        const std::string dir = ini.ReadString(section, kKeyDireccion, kDerecha);
        const std::string speed = ini.ReadString(section, kKeyVelocidad, "");
        const TIniFile::TValue list = ini.ReadValue(section, kKeyComposicion, "");
        const std::string titular = ini.ReadString(section, kKeyTitular, "");
        const std::string dt = ini.ReadString(section, kKeyDT, "");
        for (const std::string* v : {&dir, &speed, &list.Text, &titular, &dt}) {
            Check(v->size() <= ini::kMaxValue, section + ": a value longer than 1023");
            Check(Writable(*v), section + ": a value read holds a line end or a NUL");
        }

        Check(left.Titular == titular && right.Titular == titular, section + ": Titular differs");
        Check(left.DT == right.DT && left.DT == dt, section + ": DT differs");
        Check(left.Composicion == right.Composicion && left.Composicion == Wagons(list),
              section + ": wagon lists differ");
        for (const std::string& w : left.Composicion)
            Check(w.find(',') == std::string::npos, section + ": a wagon name holds a comma");
        // The dialog's fallback only fills in for a word that is neither (a
        // line break cannot be in the file: it stands for "missing").
        const std::string raw = ini.ReadString(section, kKeyDireccion, "\n");
        if (raw == kIzquierda || raw == kDerecha) Check(left.Direccion == right.Direccion, section + ": direction");
        else
            Check(left.Direccion == TTrainDirection::Left && right.Direccion == TTrainDirection::Right,
                  section + ": the fallback direction");
        Check((dir == kIzquierda) == (right.Direccion == TTrainDirection::Left), section + ": the scene's direction");

        // The speed: "0x" reads as "$", then the integer rules; else 1.
        std::string s = speed;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.replace(0, 2, "$");
        int32_t v = 1;
        if (!TryStrToInt(s, v, true)) v = 1;
        Check(left.Velocidad == v && ini.ReadInteger(section, kKeyVelocidad, 1) == v, section + ": speed");
    }

    const ini::TDocument before = ini::Decode(bytes);
    const std::vector<std::string> others = OtherSections(before.Text);
    const char* probes[] = {"x", "Titular", "Velocidad", "Extra", ""};

    WriteTrainSlots(ini, slots);  // must not fail on a file we could read
    const std::string once = FileBytes(path);
    for (int n = 1; n <= kTrainSlotCount; ++n)
        Check(ReadTrainSlot(ini, n, TTrainDirection::Right) == slots[static_cast<size_t>(n - 1)],
              "a saved slot does not read back");
    const ini::TDocument after = ini::Decode(once);
    for (const std::string& o : others)
        for (const char* k : probes)
            Check(ini::FindValue(before.Text, o, k) == ini::FindValue(after.Text, o, k),
                  "the save changed section [" + o + "]");
    WriteTrainSlots(ini, slots);
    Check(FileBytes(path) == once, "a second save of the same slots changed the file");
    return 0;
}

#include "settings/TrainSettings.h"

#include "platform/core/Core.h"
#include "platform/files/IniText.h"

namespace zemtor {

namespace {

// The stored Composicion with every name closed by its comma: "9000,9001"
// reads as "9000,9001,". Only a list longer than a read gives back loses the
// piece after its last comma, which is a name cut in two, not one that was
// written.
std::string ReadWagonList(const TIniFile& ini, std::string_view section) {
    TIniFile::TValue list = ini.ReadValue(section, kKeyComposicion, "");
    if (list.Text.empty() || list.Text.back() == ',') return std::move(list.Text);
    if (!list.Cut) return list.Text + ',';
    const size_t comma = list.Text.rfind(',');
    return comma == std::string::npos ? std::string() : list.Text.substr(0, comma + 1);
}

}  // namespace

const char* DirectionText(TTrainDirection d) { return d == TTrainDirection::Left ? kIzquierda : kDerecha; }

std::string TrainSection(int slot) {
    if (slot < 1 || slot > kTrainSlotCount) throw Exception("Train slot out of range (" + std::to_string(slot) + ")");
    return "Tren" + std::to_string(slot);
}

std::vector<std::string> SplitWagonList(std::string_view text) {
    std::vector<std::string> names;
    std::string current;
    for (const char c : text) {
        if (c == ',') names.push_back(std::move(current)), current.clear();
        else current += c;
    }
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

std::string JoinWagonList(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text.append(n).append(",");
    // One byte more than a read gives back: without its last comma the list
    // reads back whole (a last name counts without one); with it, the read
    // would cut that name off, and a save of what was read would lose it.
    if (text.size() == ini::kMaxValue + 1 && !names.back().empty()) text.pop_back();
    return text;
}

TrainSlot ReadTrainSlot(const TIniFile& ini, int slot, TTrainDirection fallback) {
    const std::string section = TrainSection(slot);
    TrainSlot s;
    s.Velocidad = ini.ReadInteger(section, kKeyVelocidad, 1);
    // An exact comparison: "derecha" is not "Derecha".
    const std::string dir = ini.ReadString(section, kKeyDireccion, DirectionText(fallback));
    s.Direccion = dir == kIzquierda ? TTrainDirection::Left : dir == kDerecha ? TTrainDirection::Right : fallback;
    s.Titular = ini.ReadString(section, kKeyTitular, "");
    s.DT = ini.ReadString(section, kKeyDT, "");
    s.Composicion = SplitWagonList(ReadWagonList(ini, section));
    return s;
}

void WriteTrainSlots(TIniFile& ini, const TTrainSlots& slots) {
    // Erase all six first, then write them anew, as one replacement of the
    // file: a failure part-way leaves the old file whole.
    ini.Update([&] {
        for (int n = 1; n <= kTrainSlotCount; ++n) ini.EraseSection(TrainSection(n));
        for (int n = 1; n <= kTrainSlotCount; ++n) {
            // Sections count from 1, the array from 0: Tren1 is slots[0].
            const TrainSlot& s = slots[static_cast<size_t>(n - 1)];
            const std::string section = TrainSection(n);
            ini.WriteString(section, kKeyTitular, s.Titular);
            ini.WriteString(section, kKeyDT, s.DT);
            ini.WriteString(section, kKeyComposicion, JoinWagonList(s.Composicion));
            ini.WriteString(section, kKeyDireccion, DirectionText(s.Direccion));
            ini.WriteInteger(section, kKeyVelocidad, s.Velocidad);
        }
    });
}

}  // namespace zemtor

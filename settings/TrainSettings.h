#pragma once
// The six train slots of the settings file "Zemtor.INI": what a slot holds,
// the reader of one slot, which the dialog and the scene both use, and the
// save of all six. Sections Tren1 to Tren6, keys Titular, DT, Composicion,
// Direccion and Velocidad.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/IniFile.h"

namespace zemtor {

// Every access to the settings uses this one name; as a bare name it lies in
// the settings directory (see SettingsDirectory).
inline constexpr char kSettingsFileName[] = "Zemtor.INI";

inline constexpr int kTrainSlotCount = 6;

inline constexpr char kKeyTitular[] = "Titular";
inline constexpr char kKeyDT[] = "DT";
inline constexpr char kKeyComposicion[] = "Composicion";
inline constexpr char kKeyDireccion[] = "Direccion";
inline constexpr char kKeyVelocidad[] = "Velocidad";

inline constexpr char kIzquierda[] = "Izquierda";  // towards the left
inline constexpr char kDerecha[] = "Derecha";      // towards the right

enum class TTrainDirection { Left, Right };

// "Izquierda" or "Derecha".
const char* DirectionText(TTrainDirection d);

struct TrainSlot {
    std::string Titular;                   // leading vehicle; empty: none
    std::string DT;                        // second traction unit; empty: none
    std::vector<std::string> Composicion;  // wagons, first to last
    TTrainDirection Direccion = TTrainDirection::Left;
    int32_t Velocidad = 1;  // as stored; the dialog writes 1 to 5

    bool operator==(const TrainSlot&) const = default;
};

using TTrainSlots = std::array<TrainSlot, kTrainSlotCount>;

// "Tren1" to "Tren6"; raises Exception for a slot outside 1 to 6.
std::string TrainSection(int slot);

// A wagon list into its names: each comma closes one, and a last name
// written without its comma counts too, as people type lists. "9000,J," and
// "9000,J" give 9000 and J; ",J," an empty name and J; "" no name.
std::vector<std::string> SplitWagonList(std::string_view text);
// Each name followed by a comma; the empty list is the empty text. A list
// just one byte longer than a read gives back goes without its last comma,
// so that it reads back whole.
std::string JoinWagonList(const std::vector<std::string>& names);

// The slot of section TrenN, `fallback` for a Direccion that is neither
// "Izquierda" nor "Derecha" exactly, or missing: the dialog shows such a slot
// running left, the scene runs it right. Velocidad is 1 when missing or no
// number; Titular and DT are taken as stored; a last wagon written without
// its comma counts, except the piece a value too long to read back whole
// ends in, which is a name cut in two. Never fails on the file.
TrainSlot ReadTrainSlot(const TIniFile& ini, int slot, TTrainDirection fallback);

// Replaces the six slot sections: other sections keep their place, and the
// six follow them in order, each with exactly its five keys. All of it is one
// save: on Exception("Unable to write to ...") the file is as it was.
void WriteTrainSlots(TIniFile& ini, const TTrainSlots& slots);

}  // namespace zemtor

#pragma once
// Train assembly: turns one train slot of the settings file into the picture
// of the whole train, 50 pixels high, and gives the slot's banner its speed
// and direction. Done once per run, when the scene is created, so that the
// animation only moves finished pictures.

#include <string>
#include <vector>

#include "banner/Banner.h"
#include "platform/graphics/Graphics.h"
#include "platform/files/IniFile.h"
#include "settings/TrainSettings.h"

namespace zemtor {

inline constexpr int kTrainHeight = 50;
// The widest train picture we make (pixels). A value reads back with at
// most 1023 characters, so a slot can name 3 x 127 vehicles (its leading
// vehicle and second traction unit may hold commas too): of the widest one,
// 813 054 pixels. A train wider than this is not cut short, which would take
// the locomotives off a train running right: the slot is left empty.
inline constexpr int kMaxTrainWidth = 1 << 19;

// The names of a slot's vehicles from left to right, the locomotives in
// front for its direction: running left the leading vehicle, the second
// traction unit, then the wagons in list order; running right the wagons,
// then the second traction unit and the leading vehicle at the right end.
// Empty names are no vehicle; a leading vehicle or second traction unit
// holding commas (a hand-edited file) stands for the names between them.
std::vector<std::string> DrawingOrder(const TrainSlot& slot);

// Lays the named vehicles side by side into a new picture. Empty names and
// names without a picture add nothing. A train wider than kMaxTrainWidth
// gives the empty picture (0 by 50), with the reason in *why.
TBitmap AssembleTrain(const std::vector<std::string>& names, std::string* why = nullptr);

// Reads slot Tren<slot> as the scene takes it (a direction that is not
// exactly "Izquierda" runs right), sets the banner's ScrollPixels (low 16
// bits of Velocidad) and ScrollDirection, and returns the train picture,
// which the caller owns; empty, with the reason in *why, for a train too
// long to show.
TBitmap BuildTrainPicture(const TIniFile& ini, int slot, TBanner& banner, std::string* why = nullptr);

}  // namespace zemtor

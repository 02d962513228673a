#pragma once
// Train assembly: turns one train slot of the settings file into the picture
// of the whole train, 50 pixels high, and gives the slot's banner its speed
// and direction. Done once per run, when the scene is created, so that the
// animation only moves finished pictures.

#include <string>
#include <string_view>

#include "banner/Banner.h"
#include "platform/graphics/Graphics.h"
#include "platform/files/IniFile.h"

namespace zemtor {

inline constexpr int kTrainHeight = 50;
// The widest train picture we make (pixels). A value reads back with at
// most 1023 characters, so a slot can name 3 x 127 vehicles (its leading
// vehicle and second traction unit may hold commas too): of the widest one,
// 813 054 pixels. A train wider than this is not cut short, which would take
// the locomotives off a train running right: the slot is left empty.
inline constexpr int kMaxTrainWidth = 1 << 19;

// The names laid from left to right, each followed by ",", for a slot's raw
// texts: locomotives in front for the direction of travel.
std::string DrawingList(std::string_view direccion, std::string_view titular, std::string_view dt,
                        std::string_view composicion);

// Lays the vehicles of a drawing list side by side into a new picture.
// Empty names and names without a picture add nothing; text after the last
// "," is no vehicle. A train wider than kMaxTrainWidth gives the empty
// picture (0 by 50), with the reason in *why.
TBitmap AssembleTrain(std::string_view drawingList, std::string* why = nullptr);

// Reads section Tren<slot> with the scene's defaults, sets the banner's
// ScrollPixels (low 16 bits of Velocidad) and ScrollDirection, and returns
// the train picture, which the caller owns; empty, with the reason in *why,
// for a train too long to show.
TBitmap BuildTrainPicture(const TIniFile& ini, int slot, TBanner& banner, std::string* why = nullptr);

}  // namespace zemtor

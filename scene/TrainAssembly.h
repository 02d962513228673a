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
// The widest train picture we make (pixels). The longest wagon list the file
// can hold, 127 of the widest vehicle, needs about 271 000; past the limit
// the train simply ends with the last vehicle that fits.
inline constexpr int kMaxTrainWidth = 1 << 19;

// The names laid from left to right, each followed by ",", for a slot's raw
// texts: locomotives in front for the direction of travel.
std::string DrawingList(std::string_view direccion, std::string_view titular, std::string_view dt,
                        std::string_view composicion);

// Lays the vehicles of a drawing list side by side into a new picture.
// Empty names and names without a picture add nothing; text after the last
// "," is no vehicle.
TBitmap AssembleTrain(std::string_view drawingList);

// Reads section Tren<slot> with the scene's defaults, sets the banner's
// ScrollPixels (low 16 bits of Velocidad) and ScrollDirection, and returns
// the train picture, which the caller owns.
TBitmap BuildTrainPicture(const TIniFile& ini, int slot, TBanner& banner);

}  // namespace zemtor

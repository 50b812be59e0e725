// The main window's background tile: a 128 x 128 near-black texture made by code.
#pragma once
#include <memory>

#include "platform/picture/picture.h"

namespace picture {

constexpr int32_t kBackgroundTileSize = 128;

// The same pixels on every call: soft dark cloud with fine grain, seamless when tiled
// (opposite edges continue each other). Every channel stays within 8..40.
gdi::Bitmap MakeBackgroundTile();
// The tile as an opaque graphic, for a player's BgPicture.
std::shared_ptr<const TGraphic> BackgroundTile();

}  // namespace picture

using picture::BackgroundTile;
using picture::kBackgroundTileSize;
using picture::MakeBackgroundTile;

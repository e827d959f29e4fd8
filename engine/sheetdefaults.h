#pragma once

#include <QRgb>

// The built-in value of each sheet parameter the engine's options hold. SheetOptions and
// CellOptions start from these, and the parameter table of the settings file
// (settings/sheetsettings.h) adds their keys, boxes, options and ranges, so that each value is
// written down here only.
namespace SheetDefault {
inline constexpr int Width = 1500;
inline constexpr int Columns = 8;
inline constexpr int Spacing = 10;
inline constexpr int Sides = 200;
inline constexpr QRgb BackgroundColor = 0xFFFFFFFF; // white
inline constexpr bool UseBackgroundImage = false;
inline constexpr int Captions = 0; // CaptionMode::None
inline constexpr int PerSheet = 0; // no limit
inline constexpr bool Numbers = true;
inline constexpr int CopySize = 800;
inline constexpr int PopupWidth = 800;
inline constexpr int PopupHeight = 600;
} // namespace SheetDefault

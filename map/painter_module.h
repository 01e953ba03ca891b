// The entry point of the map painter module (ui/map_png_module.cpp, the one
// part of the picture that needs Qt), as tolvane-scan finds it with dlsym.
#pragma once

#include <cstddef>

#include "model/file_store.h"

// Paints the whole run at width x height and writes it as PNG to `path`.
// Returns 0, or 1 with the reason in `error`.
using TolvaneWriteMapPngFunction = int (*)(const tolvane::FileStore* files, int width, int height,
                                           const char* path, char* error, std::size_t errorSize);
inline constexpr const char* kTolvaneWriteMapPngName = "TolvaneWriteMapPng";

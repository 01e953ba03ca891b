// The entry point of the map painter module (ui/map/map_png_module.cpp, the one
// part of the picture that needs Qt), as tolvane-scan finds it with dlsym.
#pragma once

#include <cstddef>

#include "model/file_store.h"

// Paints the whole run at width x height, each file by `measure`
// (tolvane::Measure as an int: its length or its space on disk), and writes
// it as PNG to `path`. Returns 0, or 1 with the reason in `error`. The name
// changes with the arguments, so a painter of another version is refused
// as having no entry point instead of being called wrongly.
using TolvaneWriteMapPngFunction = int (*)(const tolvane::FileStore* files, int measure, int width,
                                           int height, const char* path, char* error,
                                           std::size_t errorSize);
inline constexpr const char* kTolvaneWriteMapPngName = "TolvaneWriteMapPng2";

// tolvane-scan --map: the picture of the run, written after the walk. The
// painting needs Qt Gui; a build without it says so instead.
#pragma once

#include <string>

#include "model/file_store.h"
#include "model/size_unit.h"

namespace tolvane::cli {

struct MapRequest {
    std::string path;  // empty: no map wanted; "-": standard output
    int width = 1600;
    int height = 1000;
    Measure measure = Measure::kLength;  // as the totals count files
};

// Why the picture cannot be written to `path`, checked before the walk so a
// long walk does not end in an error; empty when it can. Leaves no file.
std::string MapFileProblem(const std::string& path);

// Paints and writes the picture; prints the reason and returns false on
// failure.
bool WriteMap(const FileStore& files, const MapRequest& request);

}  // namespace tolvane::cli

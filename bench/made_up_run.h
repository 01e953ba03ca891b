// A made-up run of a million files for the benchmarks: 60,000 directories,
// one of them with 200,000 files, sizes spread from empty to gigabytes,
// modification times over the last twelve years. No disk is read: the store
// is filled as the walk would fill it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/file_store.h"

namespace tolvane::bench {

struct MadeUpRun {
    std::uint64_t nameBytes = 0;  // of the names the store was given
    DirIndex wide = 0;            // the directory of 200,000 files
};

inline MadeUpRun FillMadeUpRun(FileStore& store, std::uint64_t totalFiles,
                               FileTime now = 1765584000) {
    constexpr std::uint32_t kDirs = 60000;
    constexpr std::uint64_t kWide = 200000;
    const char* const types[] = {"jpg", "txt",  "so", "h",   "cpp", "png", "mp4", "iso",  "gz",
                                 "pdf", "json", "py", "o",   "a",   "log", "deb", "html", "xml",
                                 "svg", "mo",   "",   "zip", "db",  "ttf", "wav"};
    std::mt19937_64 random(20261213);
    std::lognormal_distribution<double> sizeOf(8.0, 3.0);
    // Times have a generator of their own, so the sizes stay those of
    // earlier figures.
    std::mt19937_64 clock(1765584000);
    std::uniform_int_distribution<FileTime> ageOf(0, FileTime{12} * 365 * 86400);

    // Parents: mostly a recent directory, so the tree is deep and bushy.
    std::vector<std::uint32_t> parent(kDirs, 0);
    for (std::uint32_t d = 1; d < kDirs; ++d) {
        parent[d] = d - 1 - static_cast<std::uint32_t>(random() % std::min<std::uint32_t>(d, 40));
    }
    std::vector<std::uint64_t> filesIn(kDirs, 0);
    filesIn[kDirs / 2] = kWide;
    for (std::uint64_t f = kWide; f < totalFiles; ++f) ++filesIn[random() % kDirs];

    // The store takes directories as a walk finds them, depth first: each
    // one's subtree right after it.
    std::vector<std::vector<std::uint32_t>> children(kDirs);
    for (std::uint32_t d = 1; d < kDirs; ++d) children[parent[d]].push_back(d);
    std::vector<std::uint32_t> order, slot(kDirs, 0), stack{0};
    while (!stack.empty()) {
        const std::uint32_t d = stack.back();
        stack.pop_back();
        order.push_back(d);
        stack.insert(stack.end(), children[d].rbegin(), children[d].rend());
    }

    MadeUpRun run;
    store.Reset("/bench/root");
    std::uint64_t fileNumber = 0;
    for (const std::uint32_t d : order) {
        slot[d] = d == 0 ? 1 : static_cast<std::uint32_t>(store.DirectoryCount()) + 1;
        if (d > 0) store.DirectoryFound(slot[parent[d]], slot[d], "dir" + std::to_string(d));
        if (d == kDirs / 2) run.wide = slot[d] - 1;
        for (std::uint64_t k = 0; k < filesIn[d]; ++k) {
            std::string name = "file" + std::to_string(fileNumber++);
            const char* type = types[random() % std::size(types)];
            if (*type) name += std::string(".") + type;
            run.nameBytes += name.size();
            const auto size = static_cast<std::uint64_t>(std::min(sizeOf(random), 8e9));
            // Space on disk in whole 4 KiB blocks.
            store.AddFile(slot[d], name, size, (size + 4095) / 4096 * 4096, 0, now - ageOf(clock));
        }
    }
    return run;
}

}  // namespace tolvane::bench

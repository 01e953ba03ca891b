// Fills the tree store with a million directories in the order a walk finds
// and finishes them, and prints what it costs per directory: the store's own
// count of its bytes and the growth of the process's resident memory.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "model/directory_tree.h"

namespace {

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tolvane;
    const std::uint64_t total = argc > 1 ? std::stoull(argv[1]) : 1000000;
    // Ten subdirectories a directory, depth first, until `total` exist (the
    // root included): the shape of a large disk's upper levels.
    constexpr int kFanOut = 10;
    constexpr int kDepth = 6;

    std::size_t before = ResidentBytes();
    DirectoryTree tree;
    tree.AddRoot("/bench/root");
    struct Open {
        std::uint64_t slot;
        int nextChild;
    };
    std::vector<Open> path{{1, 0}};
    std::uint64_t slots = 1;
    std::uint64_t nameBytes = 0;
    std::string name;
    while (!path.empty()) {
        Open& top = path.back();
        if (top.nextChild < kFanOut && static_cast<int>(path.size()) <= kDepth && slots < total) {
            name = "directory-" + std::to_string(top.nextChild++);
            if (slots % 7 == 0) name += "-with-a-longer-name";
            ++slots;
            nameBytes += name.size();
            tree.AddChild(top.slot, slots, name);
            path.push_back({slots, 0});
        } else {
            tree.FinishNode(top.slot, top.slot * 4096, ChooseSizeUnit(UnitChoice::kBytes), true,
                            false);
            path.pop_back();
        }
    }
    std::size_t after = ResidentBytes();

    const double n = static_cast<double>(tree.Size());
    const double store = static_cast<double>(tree.MemoryBytes());
    std::printf("directories            %zu\n", tree.Size());
    std::printf("name bytes per dir     %.1f\n", nameBytes / n);
    std::printf("MemoryBytes per dir    %.1f (%.1f without names)\n", store / n,
                (store - nameBytes) / n);
    std::printf("RSS growth per dir     %.1f (%.1f without names)\n", (after - before) / n,
                (after - before - nameBytes) / n);
    return 0;
}

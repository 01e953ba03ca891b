// libFuzzer target: any bytes given to the ncdu import (as a file, which it
// reads through zlib) are either a scan or refused with RunError, never a
// crash; a scan it accepts gives the walk's events in the walk's order.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/run_error.h"
#include "scan/ncdu_import.h"

namespace {

using namespace tolvane;

// Checks the order a walk promises: every directory found once below an
// open one, listed before its end, finished after everything below it.
class OrderSink final : public WalkSink {
  public:
    void DirectoryFound(SlotNumber parent, SlotNumber slot, std::string_view,
                        std::string_view) override {
        if (parent != open_.back() || slot != ++last_) std::abort();
        open_.push_back(slot);
    }
    bool LevelExhausted(std::uint64_t) override { return true; }
    void DirectoryFinished(std::uint64_t level, std::string_view, SlotNumber slot, std::uint64_t,
                           std::uint64_t) override {
        if (open_.size() != level + 1 || open_.back() != slot) std::abort();
        open_.pop_back();
    }
    std::vector<SlotNumber> open_{0, 1};
    SlotNumber last_ = 1;
};

// One file, written again for every input.
const std::string& ScanFile() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string name =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tolvane-fuzz-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) std::abort();
        close(fd);
        return name;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string& path = ScanFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes, 1, size, f) != size || std::fclose(f) != 0) {
        std::abort();
    }
    try {
        NcduImport import;
        for (bool once : {false, true}) {
            import.Begin(path, once);
            OrderSink sink;
            if (import.Run(sink) != WalkOutcome::kCompleted || sink.open_.size() != 1) std::abort();
        }
    } catch (const RunError&) {
    }
    return 0;
}

// A walk sink that writes down every event, for comparing walks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/size_walk.h"

namespace tolvane::testing {

class RecordingSink : public WalkSink {
  public:
    struct Finished {
        std::uint64_t level;
        std::string path;
        SlotNumber slot;
        std::uint64_t size;
        std::uint64_t files;
        bool operator==(const Finished&) const = default;
    };
    struct Found {
        SlotNumber parent;
        SlotNumber slot;
        std::string name;
        std::string path;
        bool operator==(const Found&) const = default;
    };

    void DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                        std::string_view path) override {
        found.push_back({parentSlot, slot, std::string(name), std::string(path)});
        events.push_back("found " + std::string(path));
    }
    bool LevelExhausted(std::uint64_t count) override {
        exhausted.push_back(count);
        return stopAfter < 0 || static_cast<long>(exhausted.size()) <= stopAfter;
    }
    void DirectoryFinished(std::uint64_t level, std::string_view path, SlotNumber slot,
                           std::uint64_t size, std::uint64_t files) override {
        finished.push_back({level, std::string(path), slot, size, files});
        events.push_back("finished " + std::string(path));
    }
    void SearchCloseFailed() override { ++closeFailures; }
    void DirectoryUnreadable(std::string_view path, int error) override {
        events.push_back("unreadable " + std::string(path) + " " + std::to_string(error));
    }
    void EntryUnreadable(std::string_view path, int error) override {
        events.push_back("unstatable " + std::string(path) + " " + std::to_string(error));
    }

    // Stop at the (stopAfter + 1)-th exhausted level; negative never stops.
    long stopAfter = -1;
    std::vector<Found> found;
    std::vector<Finished> finished;
    std::vector<std::uint64_t> exhausted;
    std::vector<std::string> events;
    int closeFailures = 0;
};

}  // namespace tolvane::testing

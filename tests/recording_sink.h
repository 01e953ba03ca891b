// The one walk sink the tests record with: every event written down, each
// kind in a list of its own and all of them, in order, in one text, for
// comparing walks.
#pragma once

#include <cstdint>
#include <sstream>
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
        log << "found " << parentSlot << ' ' << slot << " [" << name << "] [" << path << "]\n";
    }
    bool LevelExhausted(std::uint64_t count) override {
        exhausted.push_back(count);
        log << "exhausted " << count << '\n';
        return stopAt == 0 || exhausted.size() < stopAt;
    }
    void DirectoryFinished(std::uint64_t level, std::string_view path, SlotNumber slot,
                           std::uint64_t size, std::uint64_t files) override {
        finished.push_back({level, std::string(path), slot, size, files});
        events.push_back("finished " + std::string(path));
        log << "finished " << level << " [" << path << "] " << slot << ' ' << size << ' ' << files
            << '\n';
    }
    void SearchCloseFailed() override {
        ++closeFailures;
        log << "close failed\n";
    }
    void DirectoryUnreadable(std::string_view path, int error) override {
        events.push_back("unreadable " + std::string(path) + " " + std::to_string(error));
        log << "unreadable [" << path << "] " << error << '\n';
    }
    void EntryUnreadable(std::string_view path, int error) override {
        events.push_back("unstatable " + std::string(path) + " " + std::to_string(error));
        log << "unstatable [" << path << "] " << error << '\n';
    }

    // The LevelExhausted call that stops the walk, counting from 1; 0 never
    // stops it.
    std::uint64_t stopAt = 0;
    std::vector<Found> found;
    std::vector<Finished> finished;
    std::vector<std::uint64_t> exhausted;
    // Found, finished and unreadable, by path.
    std::vector<std::string> events;
    int closeFailures = 0;
    // Everything, with slots, sizes and counts.
    std::ostringstream log;
};

}  // namespace tolvane::testing

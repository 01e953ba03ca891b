// A temporary directory tree that a test builds and that is removed again,
// however deep it went.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace tolvane::testing {

class FixtureTree {
  public:
    FixtureTree();
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    const std::string& Root() const { return root_; }
    // Paths are relative to the root, "/"-separated; parents are made.
    std::string Dir(std::string_view rel);
    std::string File(std::string_view rel, std::uint64_t size);
    // A file holding exactly `content`.
    std::string FileWith(std::string_view rel, std::string_view content);
    // Another name `rel` for the file at `existing` (both relative).
    std::string HardLink(std::string_view rel, std::string_view existing);
    // A sparse file: its size without its blocks.
    std::string SparseFile(std::string_view rel, std::uint64_t size);
    std::string Symlink(std::string_view rel, std::string_view target);
    // A chain of `depth` directories named `name` below `rel`; returns the
    // deepest one's path. Made relative to descriptors, so it may pass PATH_MAX.
    std::string Chain(std::string_view rel, int depth, std::string_view name);
    std::string Path(std::string_view rel) const;

  private:
    std::string root_;
    int rootFd_ = -1;
};

// Removes a tree of any depth.
void RemoveTree(const std::string& path);
// Runs `work` in a forked child, whose limits a test may change, and returns
// what it returned; "child failed" when the child did not end normally. With
// `asOrdinaryUser`, a child running as root first becomes uid/gid 65534, so
// that permissions bite.
std::string InChild(const std::function<std::string()>& work, bool asOrdinaryUser = false);
// The names in a directory, "." and ".." left out.
std::set<std::string> NamesIn(const std::string& dir);

// Reads a whole file as bytes.
std::string ReadFile(const std::string& path);
// Descriptors this process has open now.
std::size_t OpenDescriptors();

}  // namespace tolvane::testing

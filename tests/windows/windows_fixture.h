// A temporary directory tree built through the wide Windows calls, at any
// depth, and removed again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane::testing {

class WindowsFixture {
  public:
    WindowsFixture();
    ~WindowsFixture();
    WindowsFixture(const WindowsFixture&) = delete;
    WindowsFixture& operator=(const WindowsFixture&) = delete;

    // UTF-8, backslash-separated, without a trailing separator.
    const std::string& Root() const { return root_; }
    // `rel` may use "/" between parts; the result uses "\".
    std::string Path(std::string_view rel) const;
    // Parents are made. Attributes, when given, are set after creation.
    std::string Dir(std::string_view rel, std::uint32_t attributes = 0);
    // A file of `size` bytes whose blocks need not be written.
    std::string File(std::string_view rel, std::uint64_t size, std::uint32_t attributes = 0);
    // `depth` directories named `name` below `rel`; returns the deepest.
    std::string Chain(std::string_view rel, int depth, std::string_view name);

  private:
    std::string root_;
};

// Removes a tree of any depth, read-only and hidden entries included.
void RemoveWindowsTree(const std::string& path);
// A whole file's bytes.
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);

}  // namespace tolvane::testing

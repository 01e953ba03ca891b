#include "scan/listing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tolvane {

std::string_view TrimAtNul(std::string_view field) {
    std::size_t nul = field.find('\0');
    return nul == std::string_view::npos ? field : field.substr(0, nul);
}

void Listing::Add(std::string_view name, std::uint32_t attrs, std::uint64_t size,
                  FileTime modified) {
    name = TrimAtNul(name);
    if (name == "." || name == "..") return;
    Entry e{static_cast<std::uint32_t>(names_.size()),
            static_cast<std::uint32_t>(name.size()),
            attrs,
            0,
            size,
            size,
            0,
            0,
            0,
            KnownTime(modified)};
    names_.append(name);
    names_ += '\0';
    entries_.push_back(e);
    if (At(entries_.size() - 1).IsDirectory()) ++subdirectories_;
}

void Listing::Finish() {
    std::size_t kept = 0;
    subdirectories_ = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].attributes & attributes::kVanished) continue;
        if (entries_[i].attributes & attributes::kExcluded) {
            excluded_.push_back(entries_[i]);
            continue;
        }
        entries_[kept++] = entries_[i];
        if (At(kept - 1).IsDirectory()) ++subdirectories_;
    }
    entries_.resize(kept);
}

namespace {

// Eight bytes of a name from `at` as a number whose order is their byte
// order; past its end padded with zeros, which no name holds, so two names
// alike up to where the shorter ends still differ in length.
std::uint64_t KeyAt(std::string_view name, std::size_t at) {
    unsigned char bytes[8] = {};
    if (name.size() >= at + 8) {
        std::memcpy(bytes, name.data() + at, 8);
    } else if (name.size() > at) {
        std::memcpy(bytes, name.data() + at, name.size() - at);
    }
    std::uint64_t key;
    std::memcpy(&key, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
    return key;
}

}  // namespace

void Listing::SortByName() {
    const std::string_view all(names_);
    auto nameOf = [all](const Entry& e) { return all.substr(e.nameOffset, e.nameLength); };
    const std::size_t n = entries_.size();
    if (n < kKeyedSortFrom) {
        std::sort(entries_.begin(), entries_.end(),
                  [&](const Entry& a, const Entry& b) { return nameOf(a) < nameOf(b); });
        return;
    }
    // A large directory is sorted as small keys, most told apart by their
    // first sixteen bytes without reaching the names, then put in that order
    // in place: moving 48-byte entries and comparing names from their first
    // byte was most of the time a directory of 200,000 files took.
    struct Key {
        std::uint64_t first;
        std::uint64_t second;
        std::uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(n);
    AdviseLargePages(keys.data(), n * sizeof(Key));
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view name = nameOf(entries_[i]);
        keys[i] = {KeyAt(name, 0), KeyAt(name, 8), static_cast<std::uint32_t>(i)};
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second != b.second) return a.second < b.second;
        // Alike in their first sixteen bytes, padding included: either both
        // are longer, or they are one name.
        const std::string_view x = nameOf(entries_[a.index]);
        const std::string_view y = nameOf(entries_[b.index]);
        if (x.size() <= 16 || y.size() <= 16) return x.size() < y.size();
        return x.substr(16) < y.substr(16);
    });
    // Position i takes the entry at keys[i].index; each cycle of that
    // permutation is followed once, a placed position marked by its own
    // index.
    for (std::size_t start = 0; start < n; ++start) {
        if (keys[start].index == start) continue;
        const Entry held = entries_[start];
        std::size_t at = start;
        while (keys[at].index != start) {
            const std::size_t from = keys[at].index;
            entries_[at] = entries_[from];
            keys[at].index = static_cast<std::uint32_t>(at);
            at = from;
        }
        entries_[at] = held;
        keys[at].index = static_cast<std::uint32_t>(at);
    }
}

}  // namespace tolvane

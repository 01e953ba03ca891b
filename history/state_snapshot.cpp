/*
 * Serializes a StateSnapshot to bytes and back: a layout number, the entry count, then for each
 * entry its name hash as 8 little-endian bytes and varints for the id's change from the entry
 * before, the total, files, newest and child count. Decode rebuilds each `first` as the running
 * sum of child counts, which the breadth-first order makes consecutive, and refuses any input that
 * does not parse to exactly its own length.
 */
#include "history/state_snapshot.h"

#include <xxhash.h>

namespace tolvane {
namespace {

// Tells this layout from any later one.
constexpr std::uint64_t kLayout = 1;

// Appends at `at`, which has room for 10 bytes.
char* PutVarint(char* at, std::uint64_t v) {
    // Seven bits a byte, lowest first, with the high bit marking that more follow: 300 becomes
    // 0xAC 0x02.
    while (v >= 0x80) {
        *at++ = static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    *at++ = static_cast<char>(v);
    return at;
}

std::uint64_t ZigZag(std::int64_t v) {
    // Folds the sign into the lowest bit so small values of either sign stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3.
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

std::int64_t UnZigZag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
    bool ok = true;

    std::uint64_t Varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= bytes.size()) break;
            const auto b = static_cast<unsigned char>(bytes[at++]);
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        // Running out of bytes or going past ten bytes sets `ok` to false, and nothing sets it
        // back, so Decode reads several values and checks it once.
        ok = false;
        return 0;
    }
    std::uint64_t Fixed64() {
        if (bytes.size() - at < 8) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        at += 8;
        return v;
    }
};

}  // namespace

std::uint64_t NameHash(std::string_view name) { return XXH3_64bits(name.data(), name.size()); }

std::string StateSnapshot::Encode() const {
    // At most 8 bytes of hash and five varints of 10 an entry; about 20 in
    // practice (ids mostly one above the one before).
    std::string out(entries.size() * 58 + 20, '\0');
    char* at = out.data();
    at = PutVarint(at, kLayout);
    at = PutVarint(at, entries.size());
    std::int64_t lastId = 0;
    for (const Entry& e : entries) {
        for (int i = 0; i < 8; ++i) *at++ = static_cast<char>((e.nameHash >> (8 * i)) & 0xff);
        at = PutVarint(at, ZigZag(e.id - lastId));
        lastId = e.id;
        at = PutVarint(at, ZigZag(e.total));
        at = PutVarint(at, ZigZag(e.files));
        at = PutVarint(at, ZigZag(e.newest));
        // The child count is never negative, so it is written without zigzag.
        at = PutVarint(at, e.count);
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

std::optional<StateSnapshot> StateSnapshot::Decode(std::string_view bytes) {
    Reader r{bytes};
    if (r.Varint() != kLayout || !r.ok) return std::nullopt;
    const std::uint64_t n = r.Varint();
    // Each entry takes at least 13 bytes: a count past that is not ours.
    if (!r.ok || n > bytes.size() / 13 + 1) return std::nullopt;
    StateSnapshot s;
    s.entries.resize(n);
    std::int64_t lastId = 0;
    std::uint64_t next = 1;  // where the next directory's children start
    for (Entry& e : s.entries) {
        e.nameHash = r.Fixed64();
        lastId += UnZigZag(r.Varint());
        e.id = lastId;
        e.total = UnZigZag(r.Varint());
        e.files = UnZigZag(r.Varint());
        e.newest = UnZigZag(r.Varint());
        const std::uint64_t count = r.Varint();
        // Each directory's children must fit in the entries not yet claimed: with n of 3 and a
        // root count of 2, next reaches 3 and every later count must be 0.
        if (!r.ok || count > n - next) return std::nullopt;
        e.first = static_cast<std::uint32_t>(next);
        e.count = static_cast<std::uint32_t>(count);
        next += count;
    }
    // All bytes must be used, and the counts must claim entries 1 to n-1 exactly; an empty
    // snapshot passes with next still at 1.
    if (r.at != bytes.size() || (n > 0 && next != n)) return std::nullopt;
    return s;
}

}  // namespace tolvane

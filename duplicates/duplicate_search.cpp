#include "duplicates/duplicate_search.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "duplicates/identical_directories.h"
#include "scan/reader_policy.h"
#include "scan/storage_kind.h"

namespace tolvane {

std::uint64_t DuplicateResult::Reclaimable() const {
    std::uint64_t total = 0;
    for (const DuplicateGroup& g : groups) total += g.Reclaimable();
    return total;
}

namespace {

using duplicates::ContentHash;
using duplicates::ContentReader;
using duplicates::FileState;

enum Status : std::uint32_t {
    kPending,
    kRead,        // first block (or the whole of a small file) hashed
    kHashed,      // the whole content hashed
    kOtherName,   // another name of a file listed under its first
    kLeft,        // no longer a candidate: no other of its size or block
    kChanged,     // changed while read
    kUnreadable,  // could not be opened or read
    kNotRegular,  // not a regular file (any longer)
};

// From this length on a file's last block is compared before the whole is
// read: below it the whole read costs little more than the extra opening.
constexpr std::uint64_t kLastBlockFrom = 128 * 1024;

// 64 bytes a candidate, beside the file store.
struct Candidate {
    FileIndex file;
    std::uint64_t size;
    DirIndex dir;
    Status status;
    std::uint64_t device;
    std::uint64_t inode;
    std::int64_t modifiedNs;
    // The first block's hash (in `low`) until the whole content is hashed;
    // a file of one block has its whole hash from the start.
    ContentHash hash;
};
static_assert(sizeof(Candidate) == 64);

// Reader threads working through a list of candidates, as many at work as
// the walk's reader policy wants (more while the reads sleep on the device),
// while the calling thread shows the progress and watches for a cancel.
class ReaderPool {
  public:
    ReaderPool(const FileStore& files, DuplicateHost& host, ReaderPlan plan)
        : files_(files), host_(host), plan_(plan), governor_(plan.readers, plan.maxReaders) {}

    // Calls work(reader, i) for every i below `count`, each once; false when
    // cancelled.
    template <typename Work>
    bool Run(std::size_t count, Work work) {
        next_.store(0);
        count_ = count;
        std::vector<std::thread> threads;
        // A cancel is looked at before and after the readers too: a fast
        // stage may end between two samples.
        if (host_.CancelRequested()) cancel_.store(true);
        if (count == 0 || cancel_.load()) return !cancel_.load();
        // No more threads than files; at most 32 however long reads sleep.
        const auto most = static_cast<unsigned>(
            std::min<std::size_t>(std::min<unsigned>(plan_.maxReaders, 32), count));
        active_ = std::min(governor_.Active(), most);
        // Runs of neighbouring files a turn: a reader keeps its directory's
        // descriptor over them, where taking one file at a time had readers
        // open each directory again and again. Small runs while the files are
        // few, so that every reader still gets its share.
        const std::size_t chunk = std::clamp<std::size_t>(count / (std::size_t{most} * 8), 1, 16);
        threads.reserve(most);
        done_ = 0;
        for (unsigned t = 0; t < most; ++t) {
            threads.emplace_back([this, t, chunk, &work] {
                ContentReader reader(files_);
                std::size_t sampled = 0;
                for (;;) {
                    if (!WaitTurn(t)) break;
                    const std::size_t from = next_.fetch_add(chunk);
                    if (from >= count_ || cancel_.load(std::memory_order_relaxed)) break;
                    for (std::size_t i = from; i < std::min(from + chunk, count_); ++i) {
                        // Sampling costs two system calls and a lock, more
                        // than a small file's opening and reading: one file
                        // in 16, one in 256 once reads stop sleeping.
                        const bool sample =
                            ++sampled % (quiet_.load(std::memory_order_relaxed) ? 256 : 16) == 0;
                        const std::uint64_t before = sample ? VoluntarySwitches() : 0;
                        work(reader, i);
                        if (sample) Sample(VoluntarySwitches() != before);
                    }
                }
                std::lock_guard lock(mutex_);
                ++done_;
                wake_.notify_all();
            });
        }
        const auto start = std::chrono::steady_clock::now();
        {
            std::unique_lock lock(mutex_);
            while (done_ < most) {
                wake_.wait_for(lock, std::chrono::milliseconds(100));
                lock.unlock();
                DuplicateProgress p;
                p.bytesRead = bytesRead.load();
                p.bytesToRead = bytesToRead;
                const std::size_t taken = std::min(next_.load(), count_);
                p.filesLeft = count_ - taken;
                p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                                .count() +
                            secondsBefore;
                host_.ShowProgress(p);
                if (host_.CancelRequested()) cancel_.store(true);
                lock.lock();
            }
        }
        for (std::thread& t : threads) t.join();
        if (host_.CancelRequested()) cancel_.store(true);
        secondsBefore +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return !cancel_.load();
    }

    // A file that could not be read, named as the walk names what it
    // cannot read.
    void Unreadable(const Candidate& c, int error) {
        std::lock_guard lock(mutex_);
        std::string path = files_.Path(c.dir);
        if (path.empty() || path.back() != '/') path += '/';
        path += files_.FileName(c.file);
        host_.FileUnreadable(path, error);
    }

    std::atomic<std::uint64_t> bytesRead{0};
    std::uint64_t bytesToRead = 0;
    double secondsBefore = 0;

  private:
    // Whether reader `t` may take work: it waits while the governor wants
    // fewer readers, and is told to end when the work is done.
    bool WaitTurn(unsigned t) {
        if (t < active_.load(std::memory_order_relaxed)) return true;
        std::unique_lock lock(mutex_);
        wake_.wait(lock,
                   [&] { return t < active_.load() || next_.load() >= count_ || cancel_.load(); });
        return t < active_.load();
    }
    void Sample(bool slept) {
        std::lock_guard lock(mutex_);
        governor_.Sample(slept);
        quiet_.store(governor_.Quiet(), std::memory_order_relaxed);
        const unsigned now = std::min<unsigned>(governor_.Active(), 32);
        if (now != active_.load()) {
            active_.store(now);
            wake_.notify_all();
        }
    }

    const FileStore& files_;
    DuplicateHost& host_;
    ReaderPlan plan_;
    ReaderGovernor governor_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<std::size_t> next_{0};
    std::size_t count_ = 0;
    std::atomic<unsigned> active_{1};
    std::atomic<bool> quiet_{false};
    std::atomic<bool> cancel_{false};
    unsigned done_ = 0;
};

void TakeState(Candidate& c, const FileState& s) {
    c.device = static_cast<std::uint64_t>(s.device);
    c.inode = static_cast<std::uint64_t>(s.inode);
    c.modifiedNs = s.modifiedNs;
}

bool SameState(const Candidate& c, const FileState& s) {
    return c.device == static_cast<std::uint64_t>(s.device) &&
           c.inode == static_cast<std::uint64_t>(s.inode) && c.size == s.size &&
           c.modifiedNs == s.modifiedNs;
}

// Opens a candidate for either stage; one that cannot be opened is marked
// and counted as unreadable, and -1 returned.
int OpenOrCount(ContentReader& reader, ReaderPool& pool, Candidate& c) {
    const int fd = reader.Open(c.dir, c.file);
    if (fd < 0) {
        c.status = kUnreadable;
        pool.Unreadable(c, errno);
    }
    return fd;
}

// A read that failed: the file changed (it became shorter, or is another
// file now) or could not be read, which is named.
void ReadFailed(ContentReader& reader, ReaderPool& pool, Candidate& c, int fd, int error) {
    FileState now;
    if (error == 0 || (ContentReader::State(fd, now) && !SameState(c, now))) {
        c.status = kChanged;
    } else {
        c.status = kUnreadable;
        pool.Unreadable(c, error);
    }
    reader.Close(fd, false);
}

// Stage one: opens the file and hashes its first block (the whole file when
// it is no longer); one look at the open file after the read says whether
// it is still the regular file of the length and time the walk saw (the
// walk's look stands for the one before) and which file it is.
void ReadFirstBlock(ContentReader& reader, ReaderPool& pool, DuplicateHost& host,
                    const FileStore& files, Candidate& c) {
    const int fd = OpenOrCount(reader, pool, c);
    if (fd < 0) return;
    const bool whole = c.size <= ContentReader::kFirstBlock;
    if (whole) host.ReadingFile(c.file);
    std::uint64_t block = 0;
    const bool read = reader.HashFirstBlock(fd, c.size, block, c.hash);
    const int error = errno;
    FileState after;
    if (!ContentReader::State(fd, after) || !after.regular) {
        c.status = kNotRegular;
        reader.Close(fd, false);
        return;
    }
    const FileTime walked = files.FileModified(c.file);
    if (!read || after.size != c.size ||
        (walked != kUnknownTime && walked != after.modifiedSeconds)) {
        c.status = read || error == 0 ? kChanged : kUnreadable;
        if (c.status == kUnreadable) pool.Unreadable(c, error);
        reader.Close(fd, false);
        return;
    }
    TakeState(c, after);
    if (!whole) c.hash = {block, 0};
    c.status = kRead;
    pool.bytesRead += std::min<std::uint64_t>(c.size, ContentReader::kFirstBlock);
    // A file that goes on to the next stage keeps its first block cached.
    reader.Close(fd, whole);
}

// Between the stages: the last block of a large file whose length and first
// block another shares, so near copies that differ at their end cost two
// small reads instead of two whole ones. Its hash waits in `hash.high`.
void ReadLastBlock(ContentReader& reader, ReaderPool& pool, Candidate& c) {
    const int fd = OpenOrCount(reader, pool, c);
    if (fd < 0) return;
    std::uint64_t block = 0;
    if (!reader.HashLastBlock(fd, c.size, block)) {
        ReadFailed(reader, pool, c, fd, errno);
        return;
    }
    FileState after;
    if (!ContentReader::State(fd, after) || !SameState(c, after)) c.status = kChanged;
    c.hash.high = block;
    pool.bytesRead += ContentReader::kFirstBlock;
    reader.Close(fd, false);
}

// Stage two: the whole content of a file whose length and first block (and
// last, when large) another file shares; the look after the read finds a
// change since the first stage as well as one during this one.
void ReadWhole(ContentReader& reader, ReaderPool& pool, DuplicateHost& host, Candidate& c) {
    const int fd = OpenOrCount(reader, pool, c);
    if (fd < 0) return;
    host.ReadingFile(c.file);
    if (!reader.HashWhole(fd, c.size, c.hash)) {
        ReadFailed(reader, pool, c, fd, errno);
        return;
    }
    FileState after;
    c.status = ContentReader::State(fd, after) && SameState(c, after) ? kHashed : kChanged;
    pool.bytesRead += c.size;
    reader.Close(fd, true);
}

// Runs of equal key in `v` (sorted by it) with at least two members that
// pass `counts`.
template <typename Key, typename Counts, typename Each>
void ForEachRun(std::vector<Candidate>& v, Key key, Counts counts, Each each) {
    for (std::size_t i = 0; i < v.size();) {
        std::size_t j = i + 1;
        while (j < v.size() && key(v[j]) == key(v[i])) ++j;
        std::size_t n = 0;
        for (std::size_t k = i; k < j; ++k) n += counts(v[k]) ? 1 : 0;
        each(i, j, n);
        i = j;
    }
}

}  // namespace

DuplicateResult FindDuplicates(const FileStore& files, const DuplicateSettings& settings,
                               DuplicateHost& host) {
    DuplicateResult result;
    const std::uint64_t minSize = std::max<std::uint64_t>(settings.minSize, 1);

    // Stage zero: lengths from the file store; a length met once is alone.
    std::vector<Candidate> all;
    for (std::size_t d = 0; d < files.DirectoryCount(); ++d) {
        const auto dir = static_cast<DirIndex>(d);
        const FileIndex first = files.FirstFile(dir);
        for (FileIndex f = first; f < first + files.FilesIn(dir); ++f) {
            if (files.FileMarks(f) & (file_marks::kLink | file_marks::kUnreadable)) continue;
            const std::uint64_t size = files.FileSize(f);
            if (size < minSize) continue;
            all.push_back({f, size, dir, kPending, 0, 0, 0, {}});
        }
    }
    std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
        return a.size != b.size ? a.size < b.size : a.file < b.file;
    });
    std::vector<Candidate> work;
    ForEachRun(
        all, [](const Candidate& c) { return c.size; }, [](const Candidate&) { return true; },
        [&](std::size_t i, std::size_t j, std::size_t n) {
            if (n >= 2) work.insert(work.end(), all.begin() + i, all.begin() + j);
        });
    all = {};
    // In the walk's order, so a reader's directory descriptor serves a run
    // of files.
    std::sort(work.begin(), work.end(),
              [](const Candidate& a, const Candidate& b) { return a.file < b.file; });

    const std::string root = files.DirectoryCount() > 0 ? files.Path(0) : std::string();
    const StorageKind storage = StorageOfPath(root);
    const ReaderPlan plan =
        PlanReaders(settings.threads, storage, std::max(1u, std::thread::hardware_concurrency()));
    ReaderPool pool(files, host, plan);
    for (const Candidate& c : work)
        pool.bytesToRead += std::min<std::uint64_t>(c.size, ContentReader::kFirstBlock);
    if (!pool.Run(work.size(), [&](ContentReader& r, std::size_t i) {
            ReadFirstBlock(r, pool, host, files, work[i]);
        })) {
        result.cancelled = true;
    }

    // The names of one file: the first stays, the others follow it.
    std::sort(work.begin(), work.end(), [](const Candidate& a, const Candidate& b) {
        if (a.size != b.size) return a.size < b.size;
        if (a.device != b.device) return a.device < b.device;
        if (a.inode != b.inode) return a.inode < b.inode;
        return a.file < b.file;
    });
    // Every name that was read and the file it is a name of (its first).
    std::vector<std::pair<FileIndex, FileIndex>> otherNames;
    for (std::size_t i = 1; i < work.size(); ++i) {
        Candidate& c = work[i];
        const Candidate& p = work[i - 1];
        if (c.status != kRead || (p.status != kRead && p.status != kOtherName) ||
            p.size != c.size || p.device != c.device || p.inode != c.inode)
            continue;
        // `p` is the first name, or itself another name of the first.
        c.status = kOtherName;
        const FileIndex firstName = otherNames.empty() || otherNames.back().first != p.file
                                        ? p.file
                                        : otherNames.back().second;
        otherNames.push_back({c.file, firstName});
    }

    auto byContent = [](const Candidate& a, const Candidate& b) {
        if (a.size != b.size) return a.size < b.size;
        if (a.hash != b.hash) return a.hash < b.hash;
        return a.file < b.file;
    };
    auto contentKey = [](const Candidate& c) { return std::make_pair(c.size, c.hash); };
    // Stage two: the files that share their length and first block (and
    // last, once read) with another; the rest are alone.
    std::vector<Candidate*> whole;
    auto narrow = [&] {
        std::sort(work.begin(), work.end(), byContent);
        whole.clear();
        ForEachRun(
            work, contentKey, [](const Candidate& c) { return c.status == kRead; },
            [&](std::size_t i, std::size_t j, std::size_t n) {
                for (std::size_t k = i; k < j; ++k) {
                    Candidate& c = work[k];
                    if (c.status != kRead) continue;
                    if (n < 2)
                        c.status = kLeft;
                    else if (c.size <= ContentReader::kFirstBlock)
                        c.status = kHashed;
                    else
                        whole.push_back(&c);
                }
            });
    };
    narrow();
    if (!result.cancelled) {
        std::vector<Candidate*> large;
        for (Candidate* c : whole)
            if (c->size >= kLastBlockFrom) large.push_back(c);
        if (!large.empty()) {
            std::sort(large.begin(), large.end(),
                      [](const Candidate* a, const Candidate* b) { return a->file < b->file; });
            pool.bytesToRead += large.size() * ContentReader::kFirstBlock;
            if (!pool.Run(large.size(), [&](ContentReader& r, std::size_t i) {
                    ReadLastBlock(r, pool, *large[i]);
                }))
                result.cancelled = true;
            narrow();
        }
    }
    if (!result.cancelled) {
        if (plan.maxReaders == 1) {
            // One reader on a spinning disk: the files in the order of their
            // inodes, near the order of their places on the disk.
            std::sort(whole.begin(), whole.end(), [](const Candidate* a, const Candidate* b) {
                return a->device != b->device ? a->device < b->device : a->inode < b->inode;
            });
        } else {
            std::sort(whole.begin(), whole.end(),
                      [](const Candidate* a, const Candidate* b) { return a->file < b->file; });
        }
        for (const Candidate* c : whole) pool.bytesToRead += c->size;
        if (!pool.Run(whole.size(), [&](ContentReader& r, std::size_t i) {
                ReadWhole(r, pool, host, *whole[i]);
            }))
            result.cancelled = true;
    }

    for (const Candidate& c : work) {
        if (c.status == kChanged) ++result.changedWhileRead;
        if (c.status == kUnreadable) ++result.unreadable;
    }
    result.bytesRead = pool.bytesRead.load();
    result.filesRead = work.size();
    if (result.cancelled) return result;

    std::sort(work.begin(), work.end(), byContent);
    ForEachRun(
        work, contentKey, [](const Candidate& c) { return c.status == kHashed; },
        [&](std::size_t i, std::size_t j, std::size_t n) {
            if (n < 2) return;
            DuplicateGroup g;
            g.size = work[i].size;
            for (std::size_t k = i; k < j; ++k) {
                if (work[k].status != kHashed) continue;
                g.files.push_back(work[k].file);
                g.dirs.push_back(work[k].dir);
            }
            result.groups.push_back(std::move(g));
        });

    if (settings.verify) {
        // Each member against the group's first, byte by byte; one that
        // differs (a collision of the hash, or a change) leaves the group.
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (std::size_t g = 0; g < result.groups.size(); ++g) {
            for (std::size_t m = 1; m < result.groups[g].files.size(); ++m) pairs.push_back({g, m});
        }
        std::vector<char> same(pairs.size(), 1);
        for (const auto& [g, m] : pairs) pool.bytesToRead += 2 * result.groups[g].size;
        const bool done = pool.Run(pairs.size(), [&](ContentReader& r, std::size_t i) {
            const DuplicateGroup& g = result.groups[pairs[i].first];
            const std::size_t m = pairs[i].second;
            const int a = r.Open(g.dirs[0], g.files[0]);
            const int b = a < 0 ? -1 : r.Open(g.dirs[m], g.files[m]);
            bool equal = false;
            if (b < 0 || !r.SameBytes(a, b, g.size, equal)) equal = false;
            same[i] = equal ? 1 : 0;
            pool.bytesRead += 2 * g.size;
            if (a >= 0) r.Close(a, false);
            if (b >= 0) r.Close(b, false);
        });
        if (!done) {
            result.cancelled = true;
            result.groups.clear();
            return result;
        }
        std::vector<std::vector<bool>> keep(result.groups.size());
        for (std::size_t g = 0; g < result.groups.size(); ++g)
            keep[g].assign(result.groups[g].files.size(), true);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (!same[i]) keep[pairs[i].first][pairs[i].second] = false;
        }
        std::vector<DuplicateGroup> kept;
        for (std::size_t g = 0; g < result.groups.size(); ++g) {
            DuplicateGroup& group = result.groups[g];
            DuplicateGroup k;
            k.size = group.size;
            for (std::size_t m = 0; m < group.files.size(); ++m) {
                if (!keep[g][m]) continue;
                k.files.push_back(group.files[m]);
                k.dirs.push_back(group.dirs[m]);
            }
            if (k.files.size() >= 2) kept.push_back(std::move(k));
        }
        result.groups = std::move(kept);
    }

    std::sort(result.groups.begin(), result.groups.end(),
              [](const DuplicateGroup& a, const DuplicateGroup& b) {
                  if (a.Reclaimable() != b.Reclaimable()) return a.Reclaimable() > b.Reclaimable();
                  return a.files.front() < b.files.front();
              });
    if (!settings.directories) {
        duplicates::CountDuplicatedBytes(files, result);
        result.covered.assign(result.groups.size(), false);
        return result;
    }
    // Every name of every file in a group, with the group's hash, for the
    // directories' content.
    std::vector<duplicates::HashedFile> hashed;
    std::vector<std::pair<FileIndex, ContentHash>> hashOf;
    for (const Candidate& c : work) {
        if (c.status == kHashed) hashOf.push_back({c.file, c.hash});
    }
    std::sort(hashOf.begin(), hashOf.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    auto findHash = [&](FileIndex f) -> const ContentHash* {
        auto it = std::lower_bound(hashOf.begin(), hashOf.end(), f,
                                   [](const auto& e, FileIndex x) { return e.first < x; });
        return it != hashOf.end() && it->first == f ? &it->second : nullptr;
    };
    // A file alone in its group still has a known content: a directory
    // holding it can match another holding its copy only through a group,
    // so only grouped files count.
    for (const DuplicateGroup& g : result.groups) {
        for (FileIndex f : g.files) hashed.push_back({f, *findHash(f)});
    }
    for (const auto& [name, firstName] : otherNames) {
        if (const ContentHash* h = findHash(firstName)) hashed.push_back({name, *h});
    }
    std::sort(hashed.begin(), hashed.end(),
              [](const auto& a, const auto& b) { return a.file < b.file; });
    duplicates::FindIdenticalDirectories(files, hashed, result);
    return result;
}

}  // namespace tolvane

// Scans read back from pipes, through the whole run: read once as the bytes
// come, with nothing copied to disk whatever their length; input that is no
// scan refused at its first bytes; a scan found bad late, or stopped, leaves
// the host's tree and files as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "fixture_tree.h"
#include "quiet_host.h"
#include "run/walk_run.h"

namespace tolvane {
namespace {

using testing::FixtureTree;
using testing::NamesIn;
using testing::QuietHost;

// A pipe whose writer thread sends what `next` gives until it gives nothing
// or the reader is gone; the run reads it as /dev/fd/N.
class PipeWriter {
  public:
    explicit PipeWriter(std::function<std::string()> next) {
        // A write after the reader left fails with EPIPE instead of ending
        // the test program.
        std::signal(SIGPIPE, SIG_IGN);
        if (pipe2(fds_, O_CLOEXEC) != 0) std::abort();
        writer_ = std::thread([this, next = std::move(next)] {
            for (std::string chunk = next(); !chunk.empty(); chunk = next()) {
                std::size_t done = 0;
                while (done < chunk.size()) {
                    const ssize_t n = write(fds_[1], chunk.data() + done, chunk.size() - done);
                    if (n <= 0) {
                        close(fds_[1]);
                        return;
                    }
                    done += static_cast<std::size_t>(n);
                    written_ += static_cast<std::uint64_t>(n);
                }
            }
            close(fds_[1]);
        });
    }
    ~PipeWriter() {
        EndReading();
        writer_.join();
    }
    std::string Path() const { return "/dev/fd/" + std::to_string(fds_[0]); }
    // The test's own end closed: a writer still writing is told so.
    void EndReading() {
        if (fds_[0] >= 0) close(fds_[0]);
        fds_[0] = -1;
    }
    std::uint64_t Written() const { return written_.load(); }

  private:
    int fds_[2] = {-1, -1};
    std::thread writer_;
    std::atomic<std::uint64_t> written_{0};
};

// A scan of directories of 100 files with long names, about `bytes` long;
// `fault`, when set, comes after that many bytes instead of the end. `hold`,
// when set, is called once all was sent, before the pipe is closed.
std::function<std::string()> ScanOf(std::uint64_t bytes, std::string fault = {},
                                    std::function<void()> hold = {}) {
    auto sent = std::make_shared<std::uint64_t>(0);
    auto directory = std::make_shared<std::uint64_t>(0);
    auto ended = std::make_shared<bool>(false);
    return [=]() -> std::string {
        if (*ended) {
            if (hold) hold();
            return {};
        }
        std::string chunk;
        if (*sent == 0) chunk = "[1,2,{\"progname\":\"test\"},\n[{\"name\":\"/streamed\"}";
        const std::string padding(80, 'x');
        while (chunk.size() < (1u << 20) && *sent + chunk.size() < bytes) {
            chunk += ",\n[{\"name\":\"d" + std::to_string(++*directory) + "\"}";
            for (int f = 0; f < 100; ++f) {
                chunk += ",{\"name\":\"" + padding + std::to_string(f) +
                         "\",\"asize\":1000,\"dsize\":4096}";
            }
            chunk += ']';
        }
        *sent += chunk.size();
        if (*sent >= bytes) {
            chunk += fault.empty() ? std::string("]]\n") : fault;
            *ended = true;
        }
        return chunk;
    };
}

// The host's fds that lead into a temporary directory: a copy of the pipe.
class WatchingHost : public QuietHost {
  public:
    void ShowProgress(const RunProgress& progress) override {
        lastProgress = progress;
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            // The test's own fixture (held open, and read from) lies in /tmp.
            const bool fixture = target.rfind(fixtureRoot, 0) == 0;
            if (target.rfind(temporary, 0) == 0 || (target.rfind("/tmp", 0) == 0 && !fixture))
                copies += target + "\n";
        }
    }
    bool CancelRequested() override { return cancelWhen && cancelWhen(); }

    std::string temporary;
    std::string fixtureRoot;
    std::string copies;
    RunProgress lastProgress;
    std::function<bool()> cancelWhen;
};

// TMPDIR points at an empty directory for the test's length.
class ScanStream : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* was = std::getenv("TMPDIR");
        if (was != nullptr) saved_ = was;
        hadTmpdir_ = was != nullptr;
        temporary_ = fixture_.Dir("tmpdir");
        setenv("TMPDIR", temporary_.c_str(), 1);
        host_.temporary = temporary_;
        host_.fixtureRoot = fixture_.Root();
    }
    void TearDown() override {
        if (hadTmpdir_) {
            setenv("TMPDIR", saved_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    RunOutcome Read(const std::string& path) {
        host_.settings.scanFile = path;
        WalkRun run(host_);
        return run.Run();
    }

    FixtureTree fixture_;
    std::string temporary_;
    WatchingHost host_;

  private:
    std::string saved_;
    bool hadTmpdir_ = false;
};

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST_F(ScanStream, AGigabyteOnAPipeIsReadWithoutACopy) {
    PipeWriter pipe(ScanOf(1024 * kMiB));
    ASSERT_EQ(Read(pipe.Path()), RunOutcome::kCompleted) << host_.messages;
    EXPECT_EQ(host_.copies, "");
    EXPECT_TRUE(NamesIn(temporary_).empty());
    EXPECT_GE(pipe.Written(), 1024 * kMiB);
    ASSERT_FALSE(host_.tree.Empty());
    EXPECT_EQ(host_.tree.Tag(host_.tree.Root()), "/streamed");
    // Each directory holds 100 files of 1,000 bytes.
    EXPECT_EQ(host_.tree.Bytes(host_.tree.Root()), (host_.tree.Size() - 1) * 100 * 1000);
    // The progress counted the bytes as they came (a pipe has no size).
    EXPECT_GT(host_.lastProgress.inputBytes, 0u);
    EXPECT_EQ(host_.lastProgress.inputSize, 0u);
}

// What was shown before a scan that is bad late, or stopped, is still shown.
TEST_F(ScanStream, AScanNotReadWholeLeavesTheStoresAsTheyWere) {
    const std::string good = fixture_.FileWith(
        "good.json",
        "[1,2,{},[{\"name\":\"/before\"},{\"name\":\"f\",\"asize\":7},[{\"name\":\"sub\"}]]]");
    struct Case {
        const char* name;
        std::uint64_t bytes;  // sent before the fault, or before the writer falls silent
        bool withFiles;
        const char* fault;  // empty: the writer falls silent and the host stops the run
        RunOutcome outcome;
    };
    const Case cases[] = {
        {"bad after 500 MB", 500 * kMiB, false, ",{\"name\":\"bad\",\"asize\":-1}]]",
         RunOutcome::kFailed},
        {"bad early, with files", 64 * 1024, true, ",[{\"name\":\"d1\"}]]]", RunOutcome::kFailed},
        {"cut short", 64 * 1024, true, ",{\"name\":\"cut", RunOutcome::kFailed},
        {"stopped while the writer is silent", 8 * kMiB, true, "", RunOutcome::kCancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileStore files;
        host_.files = c.withFiles ? &files : nullptr;
        host_.cancelWhen = nullptr;
        ASSERT_EQ(Read(good), RunOutcome::kCompleted) << host_.messages;
        ASSERT_EQ(host_.tree.Size(), 2u);
        host_.messages.clear();

        const bool silent = *c.fault == '\0';
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> allSent{false};
        std::function<void()> hold;
        if (silent) {
            hold = [&allSent, released] {
                allSent = true;
                released.wait();
            };
            host_.cancelWhen = [&allSent] { return allSent.load(); };
        }
        {
            PipeWriter pipe(ScanOf(c.bytes, c.fault, hold));
            EXPECT_EQ(Read(pipe.Path()), c.outcome) << host_.messages;
            release.set_value();
        }
        if (c.outcome == RunOutcome::kFailed) EXPECT_NE(host_.messages, "");
        EXPECT_EQ(host_.tree.Tag(host_.tree.Root()), "/before");
        EXPECT_EQ(host_.tree.Size(), 2u);
        EXPECT_EQ(host_.tree.Bytes(host_.tree.Root()), 7u);
        EXPECT_TRUE(host_.tree.IsFinished(host_.tree.Root()));
        if (c.withFiles) {
            EXPECT_EQ(files.FileCount(), 1u);
            EXPECT_EQ(files.FileName(0), "f");
        }
        EXPECT_EQ(host_.copies, "");
    }
}

// Bytes that are no scan end the reading at once, however many more the
// writer would send: it is never read to its end, nor copied.
TEST_F(ScanStream, InputThatIsNoScanIsRefusedAtItsFirstBytes) {
    struct Case {
        const char* name;
        std::string repeated;  // sent again and again, 64 MiB at most
        const char* message;
    };
    const Case cases[] = {
        {"yes", "y\n", "line 1, column 1: expected '['"},
        {"zeros", std::string(1, '\0'), "line 1, column 1: expected '['"},
        {"html", "<html><body>", "line 1, column 1: expected '['"},
        {"another major version", "[2,", "line 1, column 2: not an ncdu export of major version 1"},
        {"gzip of garbage", std::string("\x1f\x8b\x08\x00garbage", 11), "gzip data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.messages.clear();
        auto sent = std::make_shared<std::uint64_t>(0);
        std::string block;
        while (block.size() < 64 * 1024) block += c.repeated;
        PipeWriter pipe([sent, block] {
            if (*sent >= 64 * kMiB) return std::string();
            *sent += block.size();
            return block;
        });
        EXPECT_EQ(Read(pipe.Path()), RunOutcome::kFailed);
        EXPECT_NE(host_.messages.find(c.message), std::string::npos) << host_.messages;
        pipe.EndReading();
        // What the pipe holds and a block or two in flight, not the stream.
        EXPECT_LT(pipe.Written(), 2 * kMiB);
        EXPECT_TRUE(NamesIn(temporary_).empty());
    }
}

}  // namespace
}  // namespace tolvane

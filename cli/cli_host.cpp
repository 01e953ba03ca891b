#include "cli/cli_host.h"

#include <unistd.h>
#ifndef _WIN32
#include <poll.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/path_rules.h"
#include "cli/command_line.h"
#include "cli/terminal_text.h"
#include "outputs/temporary_files.h"

namespace tolvane::cli {

std::atomic<int> gStopSignal{0};

namespace {

#ifndef _WIN32
std::atomic<int> gSignalCount{0};
#endif

void OnStopSignal(int signal) {
    int none = 0;
    gStopSignal.compare_exchange_strong(none, signal);
#ifdef _WIN32
    // Windows resets the handler before calling it.
    std::signal(signal, OnStopSignal);
#else
    // Asked three times: the default action, once this handler returns.
    if (gSignalCount.fetch_add(1) + 1 >= 3) EndBySignal(signal);
#endif
}

#ifndef _WIN32
// A write to a pipe whose reader is gone. When that pipe is standard output
// (`tolvane-scan --csv - DIR | head -1`) the program ends quietly as the
// signal's default would, status 141, as other tools do, and takes its
// temporary files with it. Any other output's pipe is that output's write
// error: the write fails with EPIPE and the run stops with an error naming
// it, keeping the earlier files.
void OnBrokenPipe(int signal) {
    const int saved = errno;
    pollfd out{STDOUT_FILENO, 0, 0};
    if (poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0) EndBySignal(signal);
    errno = saved;
}
#endif

}  // namespace

void InstallStopHandlers() {
#ifdef _WIN32
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
#else
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    // A write to a FIFO or a pipe that a signal interrupts carries on, so the
    // data file is never cut in a record; the walk sees the stop after the
    // directory it is in.
    sa.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
    struct sigaction pipe {};
    if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL) {
        // A parent's SIG_IGN stays: every closed pipe is then a write error.
        pipe.sa_handler = OnBrokenPipe;
        pipe.sa_flags = SA_RESTART;
        sigemptyset(&pipe.sa_mask);
        sigaction(SIGPIPE, &pipe, nullptr);
    }
#endif
    InstallTemporaryFileCleanup();
}

CliHost::CliHost(const Options& options) : options_(options) {
    // A producer in a pipe (`--export - / | tolvane-scan --browse --from -`)
    // would paint over what the other end draws: progress only when standard
    // output is a terminal too, or when asked.
    progressOnTerminal_ =
        isatty(STDERR_FILENO) != 0 && (isatty(STDOUT_FILENO) != 0 || options_.progress);
    // The root's entries need its files, not every file below it, unless
    // they count files by their time.
    files_.SetRootFilesOnly(options_.rootEntries && options_.map.path.empty() &&
                            !options_.FileQueries() && !options_.age.Any());
}

CliHost::~CliHost() { ClearProgress(); }

void CliHost::ShowProgress(const RunProgress& progress) {
    if (!progressOnTerminal_) return;
    progressShown_ = true;
    const std::string caption =
        ProgressCaption(progress.directories, options_.settings.interruptible);
    std::fprintf(stderr, "\r%.*s\x1b[K", static_cast<int>(caption.size()), caption.data());
    std::fflush(stderr);
}

void CliHost::ClearProgress() {
    if (!progressShown_) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    progressShown_ = false;
}

void CliHost::ShowCancelButton(bool visible) {
    if (!visible) ClearProgress();
}

void CliHost::ShowMessage(std::string_view text, MessageKind kind) {
    ClearProgress();
    if (kind == MessageKind::kSummary) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

void CliHost::ReportUnreadable(std::string_view path, int error, bool directory) {
    ClearProgress();
    std::fprintf(stderr, "tolvane-scan: %s '%.*s': %s\n",
                 directory ? "cannot read directory" : "cannot access",
                 static_cast<int>(path.size()), path.data(), std::strerror(error));
}

std::unique_ptr<PrintDevice> CliHost::OpenPrinter() {
    return std::make_unique<TextPrintDevice>(options_.reportPath, 1);
}

void PrintTree(const DirectoryTree& tree, std::FILE* out, TreeStyle style) {
    if (tree.Empty()) return;
    struct Frame {
        NodeId node;
        std::size_t depth;
    };
    std::vector<Frame> stack{{tree.Root(), 0}};
    std::string line;
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        line.assign(f.depth * 2, ' ');
        if (style.terminal) {
            // The node's text is its name, then its value.
            const std::string_view name = tree.Name(f.node);
            line += TerminalText(name, style.utf8).text;
            line += std::string_view(tree.Text(f.node)).substr(name.size());
        } else {
            line += tree.Text(f.node);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
        for (std::size_t r = tree.ChildCount(f.node); r-- > 0;) {
            stack.push_back({tree.Child(f.node, r), f.depth + 1});
        }
    }
}

AbsolutePath AbsoluteRoot(const std::string& arg) {
    // du and ls refuse an empty name too: it names no directory at all.
    if (arg.empty()) return {{}, std::string("'': ") + std::strerror(ENOENT)};
    std::string path;
#ifdef _WIN32
    // Windows resolves relative paths per drive ("D:data") and cleans "."
    // and ".." parts itself; asking it is the only way to agree with it.
    path = FullPathName(arg);
    if (path.empty()) return {{}, arg + ": the full path cannot be found"};
#else
    if (arg[0] != '/') {
        // Without a working directory (it was deleted) a relative path names
        // nothing; "/" in its place would walk the whole system.
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr) {
            return {{}, std::string("cannot find the working directory: ") + std::strerror(errno)};
        }
        path = cwd;
        std::free(cwd);
        path += '/';
    }
    path += arg;
    // Drop "." parts and doubled separators; ".." is left to the file system,
    // which knows where links lead.
    std::string clean;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string_view part(path.data() + i, j - i);
        if (!part.empty() && part != ".") {
            clean += '/';
            clean += part;
        }
        i = j + 1;
    }
    path = clean.empty() ? "/" : clean;
#endif
    return {StripTrailingSeparator(path), {}};
}

}  // namespace tolvane::cli

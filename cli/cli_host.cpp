#include "cli/cli_host.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include "base/path_rules.h"
#include "cli/command_line.h"

namespace tolvane::cli {

std::atomic<int> gStopSignal{0};

namespace {
void OnStopSignal(int signal) { gStopSignal.store(signal); }
}  // namespace

void InstallStopHandlers() {
#ifdef _WIN32
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
#else
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    // A second signal ends the program the ordinary way.
    sa.sa_flags = SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
#endif
}

CliHost::CliHost(const Options& options) : options_(options) {
    progressOnTerminal_ = isatty(STDERR_FILENO) != 0;
}

CliHost::~CliHost() { ClearProgress(); }

void CliHost::SetCancelCaption(std::string_view caption) {
    if (!progressOnTerminal_) return;
    auto now = std::chrono::steady_clock::now();
    if (progressShown_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    progressShown_ = true;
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

void CliHost::ShowMessage(std::string_view text, std::string_view title) {
    ClearProgress();
    if (title == kResultsTitle) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

double CliHost::Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

PrintDevice& CliHost::Printer() {
    printer_ = std::make_unique<TextPrintDevice>(options_.reportPath, 1);
    return *printer_;
}

std::unique_ptr<ListingSource> CliHost::MakeListingSource() {
    return tolvane::MakeListingSource(options_.threads);
}

void PrintTree(const DirectoryTree& tree, std::FILE* out) {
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
        line += tree.Text(f.node);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
        for (std::size_t r = tree.ChildCount(f.node); r-- > 0;) {
            stack.push_back({tree.Child(f.node, r), f.depth + 1});
        }
    }
}

std::string AbsoluteRoot(const std::string& arg) {
    std::string path;
#ifdef _WIN32
    // Windows resolves relative paths per drive ("D:data") and cleans "."
    // and ".." parts itself; asking it is the only way to agree with it.
    path = FullPathName(arg);
    if (path.empty()) path = arg;
#else
    if (arg.empty() || arg[0] != '/') {
        std::vector<char> buf(4096);
        while (getcwd(buf.data(), buf.size()) == nullptr && errno == ERANGE)
            buf.resize(buf.size() * 2);
        path = buf.data();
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
    return StripTrailingSeparator(path);
}

}  // namespace tolvane::cli

// The history's options where it is not built (Windows): they are read as
// everywhere, and say that this program has no history.
#include <cstdio>

#include "cli/cli_host.h"
#include "cli/history_command.h"

namespace tolvane {
struct PreviousState {};
class HistoryDatabase {};
}  // namespace tolvane

namespace tolvane::cli {
namespace {

void SayUnavailable() {
    std::fputs("tolvane-scan: this tolvane-scan was built without the history of runs\n", stderr);
}

}  // namespace

WalkHistory::WalkHistory() = default;
WalkHistory::~WalkHistory() = default;

bool WalkHistory::Prepare(const Options&, const std::string&) {
    SayUnavailable();
    return false;
}

bool WalkHistory::Record(const Options&, const DirectoryTree&, std::int64_t, std::uint64_t,
                         std::uint64_t) {
    return false;
}

int RunHistory(const Arguments&) {
    SayUnavailable();
    return 1;
}

std::string HistoryCombinationProblem(const Arguments&) { return {}; }

}  // namespace tolvane::cli

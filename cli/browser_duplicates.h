// The browser's D: the duplicate search over the walk's file store, its
// progress drawn on the browser's screen, Esc or q stopping it.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "cli/browser.h"
#include "duplicates/duplicate_search.h"
#include "model/file_store.h"

namespace tolvane::cli {

// The screen as the search sees it: its size, drawing, and keys waiting.
struct SearchScreen {
    std::function<std::pair<std::size_t, std::size_t>()> size;  // columns, rows
    std::function<void(const std::vector<ScreenLine>&)> draw;
    std::function<std::optional<BrowseKey>()> key;  // a key waiting, without waiting
};

// Runs the search; a cancelled result (Esc, q, a stop signal) has no groups.
DuplicateResult SearchDuplicatesOnScreen(const SearchScreen& screen, const FileStore& files,
                                         bool utf8);

}  // namespace tolvane::cli

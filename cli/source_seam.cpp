/*
 * Gives an empty maker; main sets a source only when one is non-empty.
 */
#include "cli/source_seam.h"

namespace tolvane::cli {

WalkRun::SourceMaker WalkSourceMaker() { return {}; }

}  // namespace tolvane::cli

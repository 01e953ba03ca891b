// Where the command line's walks take their listings from. The release
// build's answer is nothing, which leaves the run's own default; a test
// build links its own answer in its place (a directory that never answers).
#pragma once

#include "run/walk_run.h"

namespace tolvane::cli {

WalkRun::SourceMaker WalkSourceMaker();

}  // namespace tolvane::cli

#!/usr/bin/env bash
# Runs each fuzz target for SECONDS (default 30) from the seeds committed in
# tests/fuzz/corpus, under AddressSanitizer and UndefinedBehaviorSanitizer.
# Inputs the fuzzer finds go to a temporary directory; an input that fails
# is kept as build-fuzz/TARGET-crash-... and the script fails.
# Usage: tests/fuzz/run.sh [SECONDS]   (scripts/setup fuzz builds the targets)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-30}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in data_file ncdu_import; do
    mkdir -p "$work/$target"
    echo "== fuzzing $target for $seconds s"
    if ! "$here/build-fuzz/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" \
        -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$here/build-fuzz/${target}-" \
        "$work/$target" "$here/tests/fuzz/corpus/$target" >"$work/$target.log" 2>&1; then
        cat "$work/$target.log"
        exit 1
    fi
    grep -E "^#[0-9]+.*DONE|Done [0-9]+ runs" "$work/$target.log" | tail -n 1
done

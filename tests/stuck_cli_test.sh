#!/usr/bin/env bash
# A directory that never answers, on the command line: Ctrl-C (SIGINT) ends
# tolvane-scan, and q or Ctrl-C ends --browse, while a reader is stuck in
# that directory; the program exits and its outputs are closed as a stop
# closes them. $1 is tolvane-scan-stuck, whose reader blocks for good on the
# directory TOLVANE_TEST_STUCK after saying so on the FIFO.
set -uo pipefail
scan="$1"
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
export LC_ALL=C.UTF-8
work="$(mktemp -d)"
socket="tolvane-stuck-test-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

# The walk's first subdirectory hangs: nothing else can end the run.
root="$work/t"
mkdir -p "$root/a-stuck" "$root/b"
head -c 100 /dev/zero > "$root/b/f"
export TOLVANE_TEST_STUCK=a-stuck
export TOLVANE_TEST_STUCK_FIFO="$work/reached"

# Waits (at most a minute, only to fail instead of hanging) for the stuck
# reader's line.
reached() {
    rm -f "$TOLVANE_TEST_STUCK_FIFO"
    mkfifo "$TOLVANE_TEST_STUCK_FIFO"
}
wait_reached() {
    local line=""
    read -r -t 60 line <> "$TOLVANE_TEST_STUCK_FIFO"
    [[ "$line" == stuck ]]
}

# Ctrl-C to the walk: it ends with the signal's status. Stopped before its
# first record (the stuck directory never finished), it leaves the earlier
# data file as it was. The same when the root itself never answers, and with
# one reader (which then does all the reading).
for row in "a-stuck|" "$root|" "a-stuck|--threads 1" "$root|--threads 1"; do
    export TOLVANE_TEST_STUCK="${row%%|*}"
    extra="${row#*|}"
    what="Ctrl-C ends the walk (stuck: ${TOLVANE_TEST_STUCK##*/}${extra:+, $extra})"
    reached
    echo earlier > "$work/sizes.csv"
    # shellcheck disable=SC2086 # $extra is zero or two words
    "$scan" $extra --csv "$work/sizes.csv" "$root" > "$work/out" 2> "$work/err" &
    pid=$!
    if wait_reached; then
        kill -INT "$pid"
        # The program's exit, awaited (a minute at most, only to fail).
        if timeout 60 tail --pid="$pid" -f /dev/null; then
            wait "$pid"
            check "$what" "130" "$?"
            check "the earlier data file is kept ($what)" "earlier" "$(cat "$work/sizes.csv")"
        else
            check "$what" "exited" "still running"
            kill -KILL "$pid"
        fi
    else
        check "the reader reached the stuck directory ($what)" "stuck" "nothing"
        kill -KILL "$pid"
    fi
done
export TOLVANE_TEST_STUCK=a-stuck

# The browser, in a terminal: q while walking, then Ctrl-C while walking.
for key in q C-c; do
    reached
    rm -f "$work/status"
    mkfifo "$work/status"
    tm new-session -d -x 80 -y 24 -s b \
        "'$scan' --browse '$root'; echo \$? > '$work/status'"
    if wait_reached; then
        tm send-keys -t b "$key"
        status=""
        read -r -t 60 status <> "$work/status"
        want=0
        [[ "$key" == C-c ]] && want=130
        check "$key ends the browser's walk" "$want" "$status"
    else
        check "the browser's reader reached the stuck directory" "stuck" "nothing"
    fi
    tm kill-server 2>/dev/null
done

finish

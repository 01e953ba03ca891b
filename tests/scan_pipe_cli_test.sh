#!/usr/bin/env bash
# Scans from pipes on the command line: input that is no scan ends at once
# with status 1 however long its writer goes on, and one signal ends a read
# whose writer has fallen silent (before the first byte, inside a value,
# between two entries), with the signal's status. $1 is tolvane-scan.
set -uo pipefail
scan="$1"
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
export LC_ALL=C.UTF-8
work="$(mktemp -d)"
trap 'exec 3>&- 2>/dev/null; rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"

# --- Endless writers of what is no scan --------------------------------------
# Bounded by timeout only so that a fault fails instead of hanging.
endless() {  # name writer expected-message-part
    local err code
    err="$(eval "$2" | timeout 60 "$scan" --from - 2>&1 >/dev/null)"
    code=$?
    check "$1: status" 1 "$code"
    check "$1: message" "yes" "$([[ "$err" == *"$3"* ]] && echo yes || echo "no: $err")"
}
endless "yes" "yes" "-: line 1, column 1: expected '['"
endless "zeros" "cat /dev/zero" "-: line 1, column 1: expected '['"
endless "a scan of another major version" "{ printf '[2,'; yes; }" "not an ncdu export of major version 1"
check "nothing copied into TMPDIR" "" "$(ls -A "$TMPDIR")"

# --- One signal ends a read from a silent writer ----------------------------
# The program is asleep in poll() on the pipe once /proc says so: only then
# is the signal sent, so it reaches the reading, not the start.
asleep_in_poll() {  # pid
    local i
    for ((i = 0; i < 600; i++)); do
        [[ "$(cat "/proc/$1/wchan" 2>/dev/null)" == *poll* ]] && return 0
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
silent() {  # name signal expected-status bytes-before-silence
    rm -f "$work/fifo"
    mkfifo "$work/fifo"
    "$scan" --from "$work/fifo" > /dev/null 2> "$work/err" &
    local pid=$!
    exec 3> "$work/fifo"
    printf '%s' "$4" >&3
    if asleep_in_poll "$pid"; then
        kill "-$2" "$pid"
        # The exit, awaited (a minute at most, only to fail).
        if timeout 60 tail --pid="$pid" -f /dev/null; then
            wait "$pid"
            check "$1, SIG$2: status" "$3" "$?"
        else
            check "$1, SIG$2: ends" "exited" "still running"
            kill -KILL "$pid"
        fi
    else
        check "$1: reading" "asleep in poll" "$(cat "/proc/$pid/wchan" 2>/dev/null)"
        kill -KILL "$pid"
    fi
    exec 3>&-
}
head='[1,2,{"progname":"x"},
[{"name":"/r"},{"name":"f","asize":1}'
for signal in INT TERM; do
    status=$((128 + $(kill -l "$signal")))
    silent "before the first byte" "$signal" "$status" ""
    silent "inside a name" "$signal" "$status" "$head"',{"name":"g'
    silent "between two entries" "$signal" "$status" "$head"
done
check "nothing copied into TMPDIR at the end" "" "$(ls -A "$TMPDIR")"

finish

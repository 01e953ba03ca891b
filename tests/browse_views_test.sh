#!/usr/bin/env bash
# The terminal browser's views of the same walk, in tmux: the /.. row that
# goes up, c counting hard links once or under every name without walking
# again, e showing what the exclusions left out, D what is stored twice,
# H the Change column against a remembered run and R the runs to pick from.
set -uo pipefail
scan="$1"
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/tmux_screen.sh"
export LC_ALL=C.UTF-8
work="$(mktemp -d)"
socket="tolvane-views-test-$$"
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

root="$work/t"
mkdir -p "$root/a" "$root/b" "$root/cache/inside"
head -c 40000 /dev/zero >"$root/a/one"
ln "$root/a/one" "$root/b/two"
ln "$root/a/one" "$root/b/three"
head -c 1000 /dev/zero >"$root/a/small"
head -c 9000 /dev/zero >"$root/skip.log"
head -c 9000 /dev/zero >"$root/cache/inside/x"
head -c 5000 /dev/urandom >"$root/dup1"
cp "$root/dup1" "$root/a/dup2"

# The row of an entry's name, trailing blanks dropped.
row() { screen | grep -E " /?$1 *\$" | sed 's/ *$//'; }
start() {  # options...
    fresh
    rm -f "$work/status" "$work/after"
    tm new-session -d -s b -x 80 -y 24 \
        "env LANG=C.UTF-8 TZ=UTC0 '$scan' --browse $* '$root' 2>'$work/err'; echo \$? > '$work/status'; stty -g > '$work/after'; sleep 60"
}

start "--exclude '*.log' --exclude cache"
wait_for "Total disk usage" || exit 1
check "every name counted" "1" "$(screen | grep -c 'Apparent size: 128 KiB')"
check "b: both names" "1" "$(row b | grep -c '78.1 KiB')"

# /..: first in a directory, Enter on it goes up.
press Right "--- $root/b "
check "the row that goes up, first" "/.." "$(line 3 | awk '{print $NF}')"
check "both names" "2" "$(screen | grep -cE '^H +39\.1 KiB .* (two|three) *$')"
press Home "Items:"
press Enter "--- $root "
check "back where it came from" "--- $root " "$(line 2 | sed 's/-*$//')"

# c: once, and back; no walk in between (the progress never shows).
press c "hard links counted once"
check "c: once" "1" "$(row a | grep -c '^  44.9 KiB')"
check "c: b holds no first name, but is not empty" "1" "$(row b | grep -cE '^ +0 B ')"
press Down "Apparent size: 49.8 KiB"
press c "every name of a file counted"
press Up "Apparent size: 128 KiB"

# e: what the exclusions left out, marked <, and hidden again.
press e "marked <"
check "e: the directory left out" "<" "$(row cache | cut -c1)"
check "e: the file left out" "<" "$(row skip.log | cut -c1)"
check "e: no numbers on it" "< /cache" "$(row cache | tr -s " ")"
tm send-keys -t b End
press i "left out by the exclusions"
press Escape "!left out by the exclusions"
press e "is hidden"
check "e again: hidden" "0" "$(screen | grep -c 'skip.log')"

# D: the copies below, listed, then marked =; hard links are one file.
press D "Stored twice below $root"
check "D: the duplicated bytes" "1" "$(screen | grep -c '4.88 KiB (5,000 bytes) are copies of files elsewhere')"
check "D: the group" "1" "$(screen | grep -c '2 copies of 4.88 KiB, 4.88 KiB reclaimable')"
check "D: its members" "2" "$(screen | grep -cE "^    $root/(dup1|a/dup2) *\$")"
check "D: no group of names of one file" "0" "$(screen | grep -c 'one *$')"
press x "!Stored twice below"
check "=: a copy" "=" "$(row dup1 | cut -c1)"
check "=: no mark without one" " " "$(row b | cut -c1)"
press Right "--- $root/b "
press D "nothing below is stored twice"
press x "!nothing below"
tm send-keys -t b q
check "quit" "0" "$(exit_status)"

# A walk counting links once starts so, and c counts every name.
start "--count-links-once"
wait_for "Total disk usage" || exit 1
check "--count-links-once" "1" "$(screen | grep -c 'Apparent size: 67.4 KiB')"
press c "every name of a file counted"
press Down "Apparent size: 146 KiB"
tm send-keys -t b q
check "quit" "0" "$(exit_status)"

# H and R: against a run remembered before a file was added below a.
"$scan" --history-db "$work/h.sqlite" --record "$root" >/dev/null 2>&1
head -c 20480 /dev/zero >"$root/a/added"
start "--history-db '$work/h.sqlite'"
wait_for "Total disk usage" || exit 1
press H "Change since"
check "H: a grew" "1" "$(row a | grep -c ' +20.0 KiB /a$')"
check "H: b did not" "1" "$(row b | grep -cE ' 0 /b$')"
press R "Remembered runs of this root"
check "R: the run, marked" "1" "$(screen | grep -cE '^> [0-9]{4}-[0-9]{2}-[0-9]{2}T')"
press Enter "Change since"
press H "the Change column is hidden"
check "H again: no column" "0" "$(row a | grep -c '+20.0 KiB')"
tm send-keys -t b q
check "quit" "0" "$(exit_status)"

finish

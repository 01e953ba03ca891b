#!/usr/bin/env bash
# End-to-end checks of tolvane-scan's history: --record beside the other
# outputs, --runs, --trend, --since (with a walk and with --until),
# --forget-before, and the errors that stop it with status 1.
set -uo pipefail
scan="$(realpath "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TZ=UTC
db="$work/h.sqlite"
export XDG_DATA_HOME="$work/xdg"

root="$work/t"
mkdir -p "$root/grows" "$root/shrinks" "$root/goes/deep"
head -c 1000 /dev/zero > "$root/grows/f"
head -c 5000 /dev/zero > "$root/shrinks/f"
head -c 200 /dev/zero > "$root/goes/deep/f"

# Recording changes nothing the walk prints, and combines with other outputs.
plain="$("$scan" --csv - "$root")"
check "record: same output" "$plain" "$("$scan" --record --history-db "$db" --csv - "$root")"
check "record alone prints the root's entries" "$("$scan" "$root")" \
    "$("$scan" --record --history-db "$work/scratch.sqlite" "$root")"
# Night two: growth, shrinking, a new and a gone directory; night three: more.
head -c 4000 /dev/zero > "$root/grows/g"
truncate -s 2000 "$root/shrinks/f"
rm -r "$root/goes"
mkdir "$root/new"
head -c 50 /dev/zero > "$root/new/f"
"$scan" --record --history-db "$db" --csv "$work/night2.csv" "$root" >/dev/null
"$scan" --record --history-db "$db" --csv "$work/night3.csv" "$root" >/dev/null
head -c 700 /dev/zero > "$root/new/g"
"$scan" --record --history-db "$db" "$root" >/dev/null
# Give the four runs the nights they stand for: 1 to 4 December, 03:00.
sqlite3 "$db" "UPDATE runs SET started = 1796094000 + (id - 1) * 86400, ended = started + 5" ||
    check "sqlite3 could change the run times" 0 1

check "runs, newest first" "2026-12-04T03:00:00	$root	7750	+700
2026-12-03T03:00:00	$root	7050	0
2026-12-02T03:00:00	$root	7050	+850
2026-12-01T03:00:00	$root	6200	new" "$("$scan" --runs --history-db "$db")"
check "runs of a root in KB" "2026-12-04T03:00:00	$root	8	+1" \
    "$("$scan" --runs --history-db "$db" --unit KB "$root" | head -n 1)"
check "runs of another root" "" "$("$scan" --runs --history-db "$db" "$work")"

check "trend in a pipe" "2026-12-01T03:00:00	0
2026-12-02T03:00:00	50
2026-12-03T03:00:00	50
2026-12-04T03:00:00	750" "$("$scan" --trend "$root/new" --history-db "$db")"
check "trend of a gone directory" "2026-12-01T03:00:00	200
2026-12-02T03:00:00	0
2026-12-03T03:00:00	0
2026-12-04T03:00:00	0" "$("$scan" --trend "$root/goes/deep" --history-db "$db")"
check "trend of a path no run holds: status" 1 "$(status "$scan" --trend /nowhere --history-db "$db")"

expected="Changed since the run of 2026-12-01T03:00:00 (3, in bytes):
   change    now   then  path
   +4,000  5,000  1,000  $root/grows
   -3,000  2,000  5,000  $root/shrinks
     +850  7,050  6,200  $root

New directories (1, in bytes):
   now  path
    50  $root/new

Gone directories (2, in bytes):
   then  path
    200  $root/goes
    200  $root/goes/deep

Total in bytes: now 7,050, then 6,200, change +850"
check "since and until" "$expected" \
    "$("$scan" --since 2026-12-01T03:00:00 --until 2026-12-02 --history-db "$db" "$root")"
check "since and until are the data files' diff" \
    "$("$scan" --diff "$work/night2.csv" "$work/night3.csv")" \
    "$("$scan" --since 2026-12-02 --until 2026-12-03 --history-db "$db" "$root" |
        sed "s|the run of 2026-12-02T03:00:00|$work/night2.csv|")"
check "since a date against a fresh walk" "Total in bytes: now 7,750, then 6,200, change +1,550" \
    "$("$scan" --since 2026-12-01 --history-db "$db" "$root" | tail -n 1)"
check "since with top" "   +4,000  5,000  1,000  $root/grows" \
    "$("$scan" --since 2026-12-01 --top 1 --history-db "$db" "$root" | sed -n 3p)"
check "since an age" "Total in bytes: now 7,750, then 7,750, change 0" \
    "$("$scan" --since 0d --history-db "$db" "$root" | tail -n 1)"
out="$("$scan" --since 2026-11-01 --history-db "$db" "$root" 2>&1)"
check "since before every run: status" 1 $?
check "since before every run: message" "tolvane-scan: no remembered run of $root at or before 2026-11-01" "$out"

# Usage errors: status 2.
for args in "--since yesterday $root" "--until 1d $root" "--since 1d --until 1d" \
    "--trend $root $root" "--runs --trend $root" "--forget-before 7d" "--record" \
    "--history-db $db $root" "--since 1d --compare $work/night2.csv $root" \
    "--runs --record $root"; do
    # shellcheck disable=SC2086
    check "usage: $args" 2 "$(status "$scan" $args)"
done

# The user's own history when none is named.
"$scan" --record "$root" >/dev/null
check "default history" 1 "$("$scan" --runs | wc -l)"
check "default history's file" "$work/xdg/tolvane/history.sqlite" "$(ls "$work"/xdg/tolvane/history.sqlite)"

# A file that is no history: status 1, a message, the file as it was.
printf 'a,b\r\n' > "$work/foreign"
out="$("$scan" --record --history-db "$work/foreign" "$root" 2>&1 >/dev/null)"
check "foreign file: status" 1 $?
check "foreign file: message" "tolvane-scan: $work/foreign: not a history database (another kind of file)" "$out"
check "foreign file: unchanged" "$(printf 'a,b\r\n')" "$(cat "$work/foreign")"
check "no history yet" 1 "$(status "$scan" --runs --history-db "$work/none.sqlite")"
check "no history yet: nothing made" "" "$(ls "$work" | grep none)"
# A newer history: refused before the walk, with a clear message.
cp "$db" "$work/newer.sqlite"
sqlite3 "$work/newer.sqlite" "PRAGMA user_version = 9"
out="$("$scan" --record --history-db "$work/newer.sqlite" "$root" 2>&1 >/dev/null)"
check "newer history: status" 1 $?
check "newer history: message" "tolvane-scan: $work/newer.sqlite: written by a newer Tolvane (history version 9; this one reads up to 2): left as it is" "$out"

# Forgetting: the runs before the date go, the later ones stay whole.
before="$("$scan" --since 2026-12-03 --until 2026-12-04 --history-db "$db" "$root")"
check "forget: message" "Forgot 2 runs; $db takes" \
    "$("$scan" --forget-before 2026-12-03 --history-db "$db" | sed 's/ [0-9,]* bytes\.$//')"
check "forget: runs left" 2 "$("$scan" --runs --history-db "$db" | wc -l)"
check "forget: later runs whole" "$before" \
    "$("$scan" --since 2026-12-03 --until 2026-12-04 --history-db "$db" "$root")"
check "forget: sound" ok "$(sqlite3 "$db" "PRAGMA integrity_check")"

finish

#!/usr/bin/env bash
# End-to-end checks of tolvane-scan --compare and --diff: exit codes, the
# report's lines, and that a bad data file stops before the walk.
set -uo pipefail
scan="$(realpath "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

root="$work/t"
mkdir -p "$root/grows" "$root/same" "$root/goes"
head -c 1000 /dev/zero > "$root/grows/f"
head -c 300 /dev/zero > "$root/same/f"
head -c 200 /dev/zero > "$root/goes/f"
"$scan" --csv "$work/old.csv" "$root"

# The same tree against its own data file: nothing changed, status 0.
out="$("$scan" --compare "$work/old.csv" "$root")"
check "own data file: status" 0 $?
check "own data file: report" "No directory's total changed since $work/old.csv.

Total in bytes: now 1,500, then 1,500, change 0" "$out"
out="$("$scan" --disk-usage --csv "$work/du.csv" "$root" && "$scan" --disk-usage --compare "$work/du.csv" "$root" | head -n 1)"
check "space on disk against its own data file" "No directory's total changed since $work/du.csv." "$out"

head -c 4000 /dev/zero > "$root/grows/g"
rm -r "$root/goes"
mkdir "$root/new"
head -c 50 /dev/zero > "$root/new/f"
"$scan" --csv "$work/new.csv" "$root"
expected="Changed since $work/old.csv (2, in bytes):
   change    now   then  path
   +4,000  5,000  1,000  $root/grows
   +3,850  5,350  1,500  $root

New directories (1, in bytes):
   now  path
    50  $root/new

Gone directories (1, in bytes):
   then  path
    200  $root/goes

Total in bytes: now 5,350, then 1,500, change +3,850"
check "compare after a walk" "$expected" "$("$scan" --compare "$work/old.csv" "$root")"
check "diff of two data files" "$expected" "$("$scan" --diff "$work/old.csv" "$work/new.csv")"
check "top 1" "   +4,000  5,000  1,000  $root/grows" \
    "$("$scan" --diff "$work/old.csv" "$work/new.csv" --top 1 | sed -n 3p)"
check "top 1 counts the rest" "Changed since $work/old.csv (the largest of 2, in bytes):" \
    "$("$scan" --diff "$work/old.csv" "$work/new.csv" --top 1 | head -n 1)"
check "diff names the unit" "Total in KB: now 5,350, then 1,500, change +3,850" \
    "$("$scan" --diff "$work/old.csv" "$work/new.csv" --unit KB | tail -n 1)"

# The walk's other outputs are as without --compare, and the data file
# compared against can be the one the run replaces.
cp "$work/old.csv" "$work/rolling.csv"
"$scan" --compare "$work/rolling.csv" --csv "$work/rolling.csv" "$root" > "$work/rolling.txt"
check "replacing the data file compared: report against the old one" "   +4,000  5,000  1,000  $root/grows" \
    "$(sed -n 3p "$work/rolling.txt")"
check "replacing the data file compared: new data file" "$(cat "$work/new.csv")" "$(cat "$work/rolling.csv")"

# Bad data files: status 1, the reason, and no walk (no data file written).
printf 'path,size\r\n' > "$work/header.csv"
printf '"%s",12.5\r\n' "$root" > "$work/decimal.csv"
err="$("$scan" --compare "$work/header.csv" --csv "$work/never.csv" "$root" 2>&1 >/dev/null)"
check "header line: status" 1 "$(status "$scan" --compare "$work/header.csv" "$root")"
check "header line: message" "tolvane-scan: $work/header.csv: line 1: not a data file written by Tolvane: expected a quoted path, found \"p\"" "$err"
check "no walk after a bad data file" "no" "$([[ -e "$work/never.csv" ]] && echo yes || echo no)"
check "decimal value" "tolvane-scan: $work/decimal.csv: line 1: expected a whole number after the comma, found \".\"" \
    "$("$scan" --diff "$work/decimal.csv" "$work/new.csv" 2>&1)"
# A data file of another unit: read in the run's unit, with a warning.
check "a data file in bytes against a run in KB: warned" \
    "tolvane-scan: warning: $work/new.csv looks written in bytes, and this run counts in KB: a data file records no unit, so its totals are read as KB. Compare with a run in bytes." \
    "$("$scan" --unit KB --compare "$work/new.csv" "$root" 2>&1 >/dev/null)"
"$scan" --unit KB --csv "$work/new-kb.csv" "$root"
check "two data files of different units: warned" \
    "tolvane-scan: warning: $work/new.csv and $work/new-kb.csv look written in different units (their totals differ about 1,024 or 1,048,576 times)" \
    "$("$scan" --diff "$work/new.csv" "$work/new-kb.csv" 2>&1 >/dev/null)"
check "no warning for files of one unit" "" "$("$scan" --diff "$work/old.csv" "$work/new.csv" 2>&1 >/dev/null)"
printf '"/elsewhere",5\r\n' > "$work/other.csv"
check "a data file of another root: warned" \
    "tolvane-scan: warning: $work/other.csv holds none of the directories compared with it: it was written for another directory" \
    "$("$scan" --compare "$work/other.csv" "$root" 2>&1 >/dev/null)"
check "missing data file" 1 "$(status "$scan" --compare "$work/missing.csv" "$root")"
check "diff with a missing file" 1 "$(status "$scan" --diff "$work/old.csv" "$work/missing.csv")"

# Usage.
check "diff needs two files" 2 "$(status "$scan" --diff "$work/old.csv")"
check "diff takes no walk options" 2 "$(status "$scan" --diff "$work/old.csv" "$work/new.csv" --threads 2)"
check "diff takes no root" 2 "$(status "$scan" --diff "$work/old.csv" "$work/new.csv" "$root")"
check "top needs a compare" 2 "$(status "$scan" --top 5 "$root")"
check "top 0" 2 "$(status "$scan" --compare "$work/old.csv" --top 0 "$root")"
check "compare needs a file" 2 "$(status "$scan" --compare)"
# After "--" a directory named like the option is a root.
mkdir -p "$work/--diff"
check "-- then --diff is a root" "$work/--diff    0 " "$(cd "$work" && "$scan" --tree -- --diff)"

finish

#!/usr/bin/env bash
# End-to-end checks of tolvane-scan --largest, --types and --find: the exact
# lines on a small tree, their usage errors, and the same answers from a
# scan read back with --from.
set -uo pipefail
scan="$1"
CHECK_BYTES=1
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

root="$work/t"
mkdir -p "$root/docs/old" "$root/media"
head -c 5000 /dev/zero > "$root/docs/report.pdf"
head -c 8000 /dev/zero > "$root/docs/old/scan.PDF"
head -c 20000 /dev/zero > "$root/media/clip.mp4"
head -c 3000 /dev/zero > "$root/media/photo.jpg"
head -c 100 /dev/zero > "$root/README"
head -c 10 /dev/zero > "$root/$(printf 'line\nfeed.txt')"
touch -d '2019-07-15 12:00' "$root/docs/old/scan.PDF"

# Usage errors: status 2.
check "largest without a number" 2 "$(status "$scan" --largest "$root")"
check "largest of none" 2 "$(status "$scan" --largest 0 "$root")"
check "largest of too many" 2 "$(status "$scan" --largest 1000001 "$root")"
check "largest, not a number" 2 "$(status "$scan" --largest ten "$root")"
check "find without a pattern" 2 "$(status "$scan" --find "$root")"
check "largest with --list" 2 "$(status "$scan" --largest 3 --list "$root")"
check "help names them" 3 "$("$scan" --help | grep -c -E '^  --(largest N|types|find PATTERN) ')"

# The largest files, largest first, sizes as the tree's Size column shows
# them; a line feed in a name shows as its picture.
expected="$(printf '%s\n' \
    "19.5 KiB  $root/media/clip.mp4" \
    "7.81 KiB  $root/docs/old/scan.PDF" \
    "4.88 KiB  $root/docs/report.pdf")"
check "largest 3" "$expected" "$("$scan" --largest 3 "$root")"
check "largest, every file" 6 "$("$scan" --largest 100 "$root" | grep -c '')"
check "control picture in a path" "    10 B  $root/line␊feed.txt" "$("$scan" --largest 6 "$root" | tail -n 1)"

# The types: total, share, files and the largest file, the largest total
# first.
expected="$(printf '%s\n' \
    ".mp4            19.5 KiB  55.4%  1  $root/media/clip.mp4" \
    ".pdf            12.7 KiB  36.0%  2  $root/docs/old/scan.PDF" \
    ".jpg            2.93 KiB   8.3%  1  $root/media/photo.jpg" \
    "(no extension)     100 B   0.3%  1  $root/README" \
    ".txt                10 B   0.0%  1  $root/line␊feed.txt")"
check "types" "$expected" "$("$scan" --types "$root")"

# Find: a text anywhere in the name, any case; a wildcard for the whole
# name; directories with everything below them and a closing "/".
check "find text" "2.93 KiB  $root/media/photo.jpg" "$("$scan" --find PHOTO "$root")"
expected="$(printf '%s\n' "4.88 KiB  $root/docs/report.pdf" "7.81 KiB  $root/docs/old/scan.PDF")"
check "find wildcard" "$expected" "$("$scan" --find '*.pdf' "$root")"
expected="$(printf '%s\n' "12.7 KiB  $root/docs/" "22.5 KiB  $root/media/")"
check "find directories" "$expected" "$("$scan" --find '[dm]*[as]' "$root")"
check "find nothing" "" "$("$scan" --find nothing "$root")"

# With other outputs: the tree first, then the queries in a fixed order.
out="$("$scan" --find photo --tree --largest 1 "$root")"
check "with the tree" "$(printf '%s\n%s' "19.5 KiB  $root/media/clip.mp4" "2.93 KiB  $root/media/photo.jpg")" \
    "$(printf '%s\n' "$out" | tail -n 2)"

# Space on disk, where the file system gives 20,000 bytes five 4 KiB blocks.
if [[ "$(du -B1 "$root/media/clip.mp4" | cut -f1)" == 20480 ]]; then
    check "largest on disk" "20.0 KiB  $root/media/clip.mp4" "$("$scan" --disk-usage --largest 1 "$root")"
else
    echo "skipped: space on disk (not 4 KiB blocks here)"
fi

# Spaces at a name's ends go into a pipe as they are (a terminal marks them).
spaced="$work/spaced"
mkdir -p "$spaced/ x "
head -c 7 /dev/zero > "$spaced/ x /f "
check "spaces kept in a pipe" "     7 B  $spaced/ x /f " "$("$scan" --largest 1 "$spaced")"

# A scan read back gives the same answers.
"$scan" --export "$work/t.json" --tree "$root" > /dev/null
for option in "--largest 3" "--types" "--find *.pdf"; do
    # shellcheck disable=SC2086
    check "from a scan: $option" "$("$scan" $option "$root")" "$("$scan" $option --from "$work/t.json")"
done

finish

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

# On a terminal the answers are readable; script(1) gives the run one (the
# progress line it also draws ends with an erase).
onterm() {
    LC_ALL=C.UTF-8 script -qec "$(printf '%q ' "$@")" /dev/null | tr -d '\r' | sed 's/.*\x1b\[K//'
}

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
check "largest 3" "$expected" "$(onterm "$scan" --largest 3 "$root")"
check "largest, every file" 6 "$(onterm "$scan" --largest 100 "$root" | grep -c '')"
check "control picture in a path" "    10 B  $root/line␊feed.txt" "$(onterm "$scan" --largest 6 "$root" | tail -n 1)"

# The types: total, share, files and the largest file, the largest total
# first.
expected="$(printf '%s\n' \
    ".mp4            19.5 KiB  55.4%  1  $root/media/clip.mp4" \
    ".pdf            12.7 KiB  36.0%  2  $root/docs/old/scan.PDF" \
    ".jpg            2.93 KiB   8.3%  1  $root/media/photo.jpg" \
    "(no extension)     100 B   0.3%  1  $root/README" \
    ".txt                10 B   0.0%  1  $root/line␊feed.txt")"
check "types" "$expected" "$(onterm "$scan" --types "$root")"

# Find: a text anywhere in the name, any case; a wildcard for the whole
# name; directories with everything below them and a closing "/".
check "find text" "2.93 KiB  $root/media/photo.jpg" "$(onterm "$scan" --find PHOTO "$root")"
expected="$(printf '%s\n' "4.88 KiB  $root/docs/report.pdf" "7.81 KiB  $root/docs/old/scan.PDF")"
check "find wildcard" "$expected" "$(onterm "$scan" --find '*.pdf' "$root")"
expected="$(printf '%s\n' "12.7 KiB  $root/docs/" "22.5 KiB  $root/media/")"
check "find directories" "$expected" "$(onterm "$scan" --find '[dm]*[as]' "$root")"
check "find nothing" "" "$(onterm "$scan" --find nothing "$root")"

# With other outputs: the tree first, then the queries in a fixed order.
out="$(onterm "$scan" --find photo --tree --largest 1 "$root")"
check "with the tree" "$(printf '%s\n%s' "19.5 KiB  $root/media/clip.mp4" "2.93 KiB  $root/media/photo.jpg")" \
    "$(printf '%s\n' "$out" | tail -n 2)"

# Space on disk, where the file system gives 20,000 bytes five 4 KiB blocks.
if [[ "$(du -B1 "$root/media/clip.mp4" | cut -f1)" == 20480 ]]; then
    check "largest on disk" "20.0 KiB  $root/media/clip.mp4" "$(onterm "$scan" --disk-usage --largest 1 "$root")"
else
    echo "skipped: space on disk (not 4 KiB blocks here)"
fi

# Spaces at a name's ends go into a pipe as they are (a terminal marks them).
spaced="$work/spaced"
mkdir -p "$spaced/ x "
head -c 7 /dev/zero > "$spaced/ x /f "
check "spaces kept in a pipe" "$(printf '7\t%s' "$spaced/ x /f ")" "$("$scan" --largest 1 "$spaced")"
# In a pipe: exact sizes in --unit (bytes unless given), fields apart by a
# tab, names as their bytes; -0 ends each record with a NUL, on a terminal
# too.
nl="$root/line
feed.txt"
cases=(
    "largest|--largest 2|$(printf '20000\t%s\n8000\t%s' "$root/media/clip.mp4" "$root/docs/old/scan.PDF")"
    "largest in KB|--largest 1 --unit KB|$(printf '20\t%s' "$root/media/clip.mp4")"
    "raw name|--find feed|$(printf '10\t%s' "$nl")"
    "find a directory|--find=old|$(printf '8000\t%s/' "$root/docs/old")"
    "types|--types --unit=B|$(printf '.mp4\t20000\t55.4%%\t1\t%s' "$root/media/clip.mp4")"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name options expected <<< "${c//$'\n'/$'\x01'}"
    # shellcheck disable=SC2086
    check "in a pipe: $name" "${expected//$'\x01'/$'\n'}" "$("$scan" $options "$root" | head -n "$(printf '%s' "${expected//$'\x01'/$'\n'}" | grep -c '')")"
done
check "-0 in a pipe" "$(printf '10\t%s\0' "$nl" | od -c)" "$("$scan" -0 --find feed "$root" | od -c)"
check "--null on a terminal" "10	$nl|" "$(onterm "$scan" --null --find feed "$root" | tr '\0' '|')"
check "-0 lists for xargs -0" "$root/media/clip.mp4" \
    "$("$scan" -0 --largest 1 "$root" | cut -z -f2 | xargs -0 ls)"

# Age: times set with touch -d (utimensat); --older-than and --newer-than
# take days, weeks, calendar months and years, or a date, and keep the files
# of that age in --largest, --find and the default output.
aged="$work/aged"
mkdir -p "$aged/old" "$aged/mixed"
head -c 4000 /dev/zero >"$aged/old/a"
head -c 3000 /dev/zero >"$aged/mixed/b"
head -c 2000 /dev/zero >"$aged/mixed/c"
head -c 1000 /dev/zero >"$aged/top"
touch -d '2015-03-01 12:00' "$aged/old/a"
touch -d '2020-06-01 12:00' "$aged/mixed/b"
touch -d '5 days ago' "$aged/mixed/c"
touch -d '400 days ago' "$aged/top"
ages=(
    "older than a date|--older-than 2019-01-01 --largest 9|4000	$aged/old/a"
    "newer than a date|--newer-than=2019-01-01 --largest 9|3000	$aged/mixed/b;2000	$aged/mixed/c;1000	$aged/top"
    "older than 2y|--older-than 2y --largest 9|4000	$aged/old/a;3000	$aged/mixed/b"
    "newer than 30d|--newer-than 30d --largest 9|2000	$aged/mixed/c"
    "newer than 2w|--newer-than 2w --largest 9|2000	$aged/mixed/c"
    "newer than 6m|--newer-than 6m --largest 9|2000	$aged/mixed/c"
    "between|--older-than 1y --newer-than 2016-01-01 --largest 9|3000	$aged/mixed/b;1000	$aged/top"
    "find: files only|--older-than 1y --find '*'|1000	$aged/top;3000	$aged/mixed/b;4000	$aged/old/a"
    "default output|--older-than 2y --unit B|7000	$aged;4000	$aged/old;3000	$aged/mixed"
)
for c in "${ages[@]}"; do
    IFS='|' read -r name options expected <<<"$c"
    # shellcheck disable=SC2086
    check "age: $name" "${expected//;/$'\n'}" "$(eval "\"\$scan\" $options \"\$aged\"")"
done
check "an age that does not read" 2 "$(status "$scan" --older-than 3x --largest 1 "$aged")"
check "a date that does not exist" 2 "$(status "$scan" --older-than 2025-02-30 --largest 1 "$aged")"
check "an age without a list" 2 "$(status "$scan" --older-than 3d --types "$aged")"
# --age: where the space is by year, as the Age tab shows it.
check "age by year" "$(printf '2015\t4000\t40.0%%\t1\n2016\t0\t0.0%%\t0')" "$("$scan" --age "$aged" | head -n 2)"
check "age by year, readable" "2015     3.91 KiB   40.0%  1 file" "$(onterm "$scan" --age "$aged" | head -n 1 | sed 's/ *$//')"
check "age by year, every file" "10000" "$("$scan" --age "$aged" | awk -F'\t' '{ s += $2 } END { print s }')"

# A scan read back gives the same answers.
"$scan" --export "$work/t.json" --tree "$root" > /dev/null
for option in "--largest 3" "--types" "--find *.pdf"; do
    # shellcheck disable=SC2086
    check "from a scan: $option" "$("$scan" $option "$root")" "$("$scan" $option --from "$work/t.json")"
done

finish

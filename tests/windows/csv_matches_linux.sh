#!/usr/bin/env bash
# The Windows build, run under wine over a tree made here, must write the same
# CSV lines as the Linux build over the same tree, with "/" turned into "\"
# and the tree's root under wine's Z: drive. Wine lists a Linux directory in
# its own order, so the lines are compared as sets.
# Usage: csv_matches_linux.sh LINUX_TOLVANE_SCAN WINE64 TOLVANE_SCAN_EXE
set -euo pipefail
linux_scan=$1
wine64=$2
windows_scan=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-wine-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# As Windows sees a Linux path: Z:, backslashes.
to_windows() { printf 'Z:%s' "${1//\//\\}"; }

run_windows() {
    # Wine reads the command line and Linux names in the locale's encoding.
    LC_ALL=C.UTF-8 timeout 120 "$wine64" "$windows_scan" "$@" </dev/null
}

# --- The tree: names Windows can hold, sizes past 4 GiB, a path past 260
# characters, hidden (dot) files, an empty directory.
tree="$work/tree"
mkdir -p "$tree/docs/old" "$tree/empty" "$tree/with, comma" "$tree/with space"
mkdir -p "$tree/donn$(printf '\xc3\xa9')es/$(printf '\xe6\x97\xa5\xe6\x9c\xac')"
printf '%01000d' 0 >"$tree/docs/a.txt"
printf '%01536d' 0 >"$tree/docs/old/b.txt"
printf 'x' >"$tree/docs/.hidden"
printf '%0100d' 0 >"$tree/with, comma/c"
printf '%0200d' 0 >"$tree/with space/d e"
printf '%0300d' 0 >"$tree/donn$(printf '\xc3\xa9')es/$(printf '\xe6\x97\xa5\xe6\x9c\xac')/f$(printf '\xc3\xbc')r"
truncate -s $(((5 << 30) + 7)) "$tree/docs/big.iso"
deep="$tree/deep"
for _ in $(seq 15); do deep="$deep/a-directory-name-of-some-length"; done
mkdir -p "$deep"
printf '%0042d' 0 >"$deep/deep.txt"
((${#deep} > 300)) || fail "the deep path is too short to test"

# --- Both walks, in bytes and in KB (rounding must agree too).
cd "$work"
for unit in B KB; do
    "$linux_scan" --unit "$unit" --csv linux.csv "$tree"
    run_windows --unit "$unit" --csv windows.csv "$(to_windows "$tree")" \
        || fail "tolvane-scan.exe failed (unit $unit)"

    [[ $(head -c 3 windows.csv | od -An -tx1 | tr -d ' ') == efbbbf ]] \
        || fail "no UTF-8 byte-order mark (unit $unit)"
    tail -c +4 windows.csv >windows-body.csv
    lines=$(wc -l <windows-body.csv)
    crlf=$(grep -c $'\r$' windows-body.csv || true)
    ((lines > 0 && lines == crlf)) || fail "not every line ends in CR LF (unit $unit)"

    # Paths hold no "/" on Windows and no "\" here, so swapping is exact.
    sed -e 's|^"/|"Z:/|' -e 's|/|\\|g' linux.csv | LC_ALL=C sort >expected.txt
    LC_ALL=C sort windows-body.csv >actual.txt
    diff expected.txt actual.txt >diff.txt || { cat diff.txt >&2; fail "CSV lines differ (unit $unit)"; }
done

# --- The contents listing is the same text, byte for byte, below the line
# that names the directory; a non-ASCII argument arrives intact.
for dir in "$tree/docs" "$tree/donn$(printf '\xc3\xa9')es/$(printf '\xe6\x97\xa5\xe6\x9c\xac')"; do
    "$linux_scan" --list "$dir" >linux-list.txt
    run_windows --list "$(to_windows "$dir")" >windows-list.txt
    [[ $(sed -n 2p windows-list.txt) == "$(to_windows "$dir")"$'\r' ]] \
        || fail "--list names $dir wrongly"
    cmp <(tail -n +3 linux-list.txt) <(tail -n +3 windows-list.txt) || fail "--list of $dir differs"
done

# --- A symbolic link loop made on the Linux side: wine shows a link to a
# directory as a reparse point, so the walk must end and find the same
# directories. Linux counts a link as a file of its own size, wine as 0 bytes,
# so only the paths are compared.
loop="$work/loop"
mkdir -p "$loop/a/b"
ln -s .. "$loop/a/b/up"
ln -s "$loop" "$loop/a/root"
"$linux_scan" --csv linux-loop.csv "$loop"
run_windows --csv windows-loop.csv "$(to_windows "$loop")" || fail "walk over a link loop failed"
sed -e 's|^"/|"Z:/|' -e 's|/|\\|g' -e 's|",[0-9]*\r$||' linux-loop.csv | LC_ALL=C sort >expected.txt
tail -c +4 windows-loop.csv | sed -e 's|",[0-9]*\r$||' | LC_ALL=C sort >actual.txt
diff expected.txt actual.txt >diff.txt || { cat diff.txt >&2; fail "link loop walked differently"; }
echo "CSV, listing and link loop agree with the Linux build"

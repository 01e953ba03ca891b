#!/usr/bin/env bash
# End-to-end checks of tolvane-scan: exit codes, and the bytes of each output
# on a small tree with awkward names.
set -uo pipefail
scan="$1"
fails=0
passes=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

check() {  # name expected actual
    if [[ "$2" == "$3" ]]; then
        passes=$((passes + 1))
    else
        fails=$((fails + 1))
        echo "FAIL: $1"
        diff <(printf '%s' "$2" | od -c) <(printf '%s' "$3" | od -c) | head -20
    fi
}

status() { "$@" >/dev/null 2>&1; echo $?; }
status_to_full() { "$@" >/dev/full 2>/dev/null; echo $?; }

# Usage errors: status 2 and the usage text.
check "no root" 2 "$(status "$scan")"
check "unknown option" 2 "$(status "$scan" --bogus "$work")"
check "bad unit" 2 "$(status "$scan" --unit GB "$work")"
check "two roots" 2 "$(status "$scan" "$work" "$work")"
check "help" 0 "$(status "$scan" --help)"

root="$work/t"
mkdir -p "$root/a,b" "$root/say \"hi\"" "$root/$(printf 'bad\xff')" "$root/$(printf 'line\nfeed')" "$root/z"
head -c 1536 /dev/zero > "$root/a,b/f"
head -c 100 /dev/zero > "$root/z/f"
head -c 10240 /dev/zero > "$root/own"
ln -s .. "$root/z/up"

# CSV: exact bytes, byte-order names, post-order, CR LF.
"$scan" --unit KB --csv "$work/out.csv" "$root/"
expected="$(printf '"%s/a,b",2\r\n"%s/bad\xff",\r\n"%s/line\nfeed",\r\n"%s/say ""hi""",\r\n"%s/z",\r\n"%s",12\r\n' \
    "$root" "$root" "$root" "$root" "$root" "$root")"
check "csv bytes" "$expected" "$(cat "$work/out.csv")"

# The tree: sorted, indented, the unit suffix after each value.
tree="$("$scan" --unit B --tree "$root")"
expected="$(printf '%s    11,878 \n  a,b    1,536 \n  bad\xff    0 \n  line\nfeed    0 \n  say "hi"    0 \n  z    102 ' "$root")"
check "tree" "$expected" "$tree"

# The listing: as the text pane shows it, CR LF inside, no final line end.
"$scan" --list "$root/z" > "$work/list.txt"
expected="$(printf 'Contents of\r\n%s/z\r\n\r\n          100 f\r\n            2 up\r\n\r\n          102 Total Bytes\r\n            2 Files' "$root")"
check "list" "$expected" "$(cat "$work/list.txt")"

# The report: header, then the root's line last.
"$scan" --unit KB --report "$work/report.txt" "$root"
check "report head" "    Level   Directory Path And Size(KB)" "$(sed -n 6p "$work/report.txt")"
check "report last" "     1      $root   12 KB" "$(tail -n 1 "$work/report.txt")"

# Summary on standard output.
summary="$("$scan" --summary "$root" | head -n 2)"
check "summary" "$(printf 'Total number of Directories: 5\nTotal number of files: 4')" "$summary"

# An unwritable data file is an error, never a success.
err="$("$scan" --csv "$work/missing/dir/out.csv" "$root" 2>&1 >/dev/null)"
check "csv error status" 1 "$(status "$scan" --csv "$work/missing/dir/out.csv" "$root")"
check "csv error text" "Error Number: 2 occured.  " "$(printf '%s' "$err" | head -n 1)"
check "full disk" 1 "$(status "$scan" --csv /dev/full "$root")"

# A root or listed directory that cannot be walked is an error, not an empty
# result; so are options that --list would ignore and one file for two outputs.
check "missing root" 1 "$(status "$scan" --csv "$work/never.csv" "$work/no-such-dir")"
check "no csv for a missing root" "" "$(ls "$work/never.csv" 2>/dev/null)"
check "root is a file" 1 "$(status "$scan" "$root/own")"
check "missing root message" "tolvane-scan: $work/no-such-dir: No such file or directory" \
    "$("$scan" "$work/no-such-dir" 2>&1)"
check "list of a missing dir" 1 "$(status "$scan" --list "$work/no-such-dir")"
check "list with walk options" 2 "$(status "$scan" --csv "$work/x.csv" --list "$root")"
check "csv and report in one file" 2 "$(status "$scan" --csv "$work/x" --report "$work/x" "$root")"
check "summary to a full disk" 1 "$(status_to_full "$scan" --summary "$root")"

# --map: a PNG of the asked size (default 1600x1000), and the same error
# rules as the data file: an unwritable picture is status 1 with a message,
# found before the walk.
png_size() {  # the width and height in a PNG's header
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
if [[ "$("$scan" --help)" == *'--map FILE.png'* ]]; then
    check "map status" 0 "$(status "$scan" --map "$work/map.png" "$root")"
    check "map is a PNG" "89504e470d0a1a0a" "$(head -c 8 "$work/map.png" | od -An -tx1 | tr -d ' \n')"
    check "map default size" "1600x1000" "$(png_size "$work/map.png")"
    check "map size" 0 "$(status "$scan" --map "$work/small.png" --map-size 320x200 "$root")"
    check "map asked size" "320x200" "$(png_size "$work/small.png")"
    check "bad map size" 2 "$(status "$scan" --map "$work/m.png" --map-size 320 "$root")"
    check "map size without map" 2 "$(status "$scan" --map-size 320x200 "$root")"
    check "map and csv in one file" 2 "$(status "$scan" --csv "$work/same" --map "$work/same" "$root")"
    check "map with --list" 2 "$(status "$scan" --map "$work/m.png" --list "$root")"
    check "unwritable map status" 1 "$(status "$scan" --map "$work/missing/dir/m.png" "$root")"
    check "unwritable map message" "tolvane-scan: $work/missing/dir/m.png: No such file or directory" \
        "$("$scan" --map "$work/missing/dir/m.png" "$root" 2>&1)"
    check "no csv when the map cannot be written" "" \
        "$("$scan" --csv "$work/before-map.csv" --map "$work/missing/m.png" "$root" 2>/dev/null; ls "$work/before-map.csv" 2>/dev/null)"
    check "map to a full disk" 1 "$(status "$scan" --map /dev/full "$root")"
fi

# SIGTERM (timeout, kill) stops like Ctrl-C: the data file ends on a whole record.
mkdir -p "$work/big"
(cd "$work/big" && mkdir -p d{1..60}/e{1..250})
"$scan" --threads 1 --csv "$work/term.csv" "$work/big" &
pid=$!
sleep 0.05
kill -TERM "$pid" 2>/dev/null
wait "$pid"
term_status=$?
if [[ $term_status -eq 143 || $term_status -eq 0 ]]; then
    passes=$((passes + 1))
else
    fails=$((fails + 1))
    echo "FAIL: SIGTERM status $term_status"
fi
check "csv ends on a whole record after SIGTERM" "0d0a" "$(tail -c 2 "$work/term.csv" | od -An -tx1 | tr -d ' \n')"

echo "$passes passed, $fails failed"
[[ $fails -eq 0 ]]

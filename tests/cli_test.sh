#!/usr/bin/env bash
# End-to-end checks of tolvane-scan: exit codes, and the bytes of each output
# on a small tree with awkward names.
set -uo pipefail
scan="$1"
CHECK_BYTES=1
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
work="$(mktemp -d)"
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT

status_to_full() { "$@" >/dev/full 2>/dev/null; echo $?; }

# Usage errors: status 2 and the usage text.
check "no root" 2 "$(status "$scan")"
check "unknown option" 2 "$(status "$scan" --bogus "$work")"
check "bad unit" 2 "$(status "$scan" --unit GB "$work")"
check "two roots" 2 "$(status "$scan" "$work" "$work")"
check "help" 0 "$(status "$scan" --help)"
# The reason and where to read more, not the whole help: on a small
# terminal the reason would scroll away.
check "usage error text" "$(printf 'tolvane-scan: unknown option --bogus\ntry tolvane-scan --help')" \
    "$("$scan" --bogus "$work" 2>&1)"
check "a value given to a switch" "tolvane-scan: --tree takes no value" \
    "$("$scan" --tree=yes "$work" 2>&1 | head -n 1)"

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
# On a terminal the names are drawn safe: a line feed or an escape in a
# name shows as its picture and cannot break the line or colour the rest;
# a name that is not UTF-8 shows U+FFFD. (script(1) gives the run a
# terminal; the progress line it also draws ends with an erase.)
mkdir "$root/$(printf 'esc\e[31mred')"
if command -v script >/dev/null; then
    onterm="$(LC_ALL=C.UTF-8 script -qec "$(printf '%q ' "$scan" --unit B --tree "$root")" /dev/null |
        tr -d '\r' | sed 's/.*\x1b\[K//')"
    expected="$(printf '%s    11,878 \n  a,b    1,536 \n  bad\xef\xbf\xbd    0 \n  esc\xe2\x90\x9b[31mred    0 \n  line\xe2\x90\x8afeed    0 \n  say "hi"    0 \n  z    102 ' "$root")"
    check "tree on a terminal" "$expected" "$onterm"
fi
# Progress on a terminal's standard error only while standard output is one
# too, or when asked: a producer in a pipe must not paint over the reader.
if command -v script >/dev/null; then
    check "no progress into a pipe" "" \
        "$(script -qec "$(printf '%q ' "$scan" --tree "$root") > /dev/null" /dev/null | tr -d '\r')"
    check "--progress into a pipe" 1 \
        "$(script -qec "$(printf '%q ' "$scan" --progress --tree "$root") > /dev/null" /dev/null | grep -c 'Directories Processed')"
fi
check "tree in a pipe keeps the bytes" 1 \
    "$("$scan" --tree "$root" | grep -c -F "$(printf '  esc\e[31mred    0 ')")"
rmdir "$root/$(printf 'esc\e[31mred')"

# The listing: as the text pane shows it, CR LF inside, no final line end.
"$scan" --list "$root/z" > "$work/list.txt"
expected="$(printf 'Contents of\r\n%s/z\r\n\r\n          100 f\r\n            2 up\r\n\r\n          102 Total Bytes\r\n            2 Files' "$root")"
check "list" "$expected" "$(cat "$work/list.txt")"

# The report: header, then the root's line last.
"$scan" --unit KB --report "$work/report.txt" "$root"
check "report head" "    Level   Directory Path And Size(KB)" "$(sed -n 6p "$work/report.txt")"
check "report last" "     1      $root   12 KB" "$(tail -n 1 "$work/report.txt")"

# No output option: the root's total, then its entries largest first (equal
# sizes in byte order), as "size<TAB>path" lines when not on a terminal.
expected="$(printf '11.6 KiB\t%s\n10.0 KiB\t%s/own\n1.50 KiB\t%s/a,b\n102 B\t%s/z\n0 B\t%s/bad\xff\n0 B\t%s/line\nfeed\n0 B\t%s/say "hi"' \
    "$root" "$root" "$root" "$root" "$root" "$root" "$root")"
check "default output" "$expected" "$("$scan" "$root")"
check "default output in a unit" "$(printf '12\t%s\n10\t%s/own' "$root" "$root")" \
    "$("$scan" --unit KB "$root" | head -n 2)"
check "default output counts space on disk" "1" \
    "$("$scan" --disk-usage --unit B "$root" | awk -F'\t' -v r="$root/own" '$2 == r && $1 % 512 == 0 { print 1 }')"

# Every option also as --name=VALUE, as du's and ncdu's users type it; the
# value is all after the first "=", a leading "-" included.
for form in "--unit=KB|--unit KB" "--largest=2|--largest 2" "--find=a,|--find a," \
    "--exclude=*.c|--exclude *.c" "--threads=1 --unit=B|--threads 1 --unit B"; do
    # shellcheck disable=SC2086
    check "$form" "$("$scan" ${form#*|} "$root")" "$("$scan" ${form%|*} "$root")"
done
"$scan" --csv="$work/-dash.csv" "$root" >/dev/null
check "--csv=-name" "\"$root\",11878" "$(tail -n 1 "$work/-dash.csv" | tr -d '\r')"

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
# A build without Qt (the sanitizer builds) has no painter and says so.
if [[ "$("$scan" --map "$work/probe.png" "$root" 2>&1)" != *"cannot paint"* ]]; then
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
    # "-" is standard output, as for the other outputs: no file named "-".
    check "map to -" "89504e470d0a1a0a" "$(cd "$work" && "$scan" --map - --map-size 64x64 "$root" | head -c 8 | od -An -tx1 | tr -d ' \n')"
    check "map to - makes no file" "" "$(ls "$work/-" 2>/dev/null)"
    check "map to - with the tree" 2 "$(status "$scan" --map - --tree "$root")"
    # Painted by the measure the totals count: a sparse file that is all of
    # the length is nothing of the space on disk.
    mkdir -p "$work/sparse"
    truncate -s 1G "$work/sparse/hole"
    head -c 200000 /dev/urandom > "$work/sparse/dense"
    "$scan" --map "$work/length.png" --map-size 320x200 "$work/sparse" >/dev/null
    "$scan" --disk-usage --map "$work/space.png" --map-size 320x200 "$work/sparse" >/dev/null
    check "map by length and by space differ" "differ" \
        "$(cmp -s "$work/length.png" "$work/space.png" && echo same || echo differ)"
    "$scan" --disk-usage --map "$work/space2.png" --map-size 320x200 "$work/sparse" >/dev/null
    check "map by space is painted alike each time" "same" \
        "$(cmp -s "$work/space.png" "$work/space2.png" && echo same || echo differ)"
fi

# Exit status 0 when everything was read.
check "all read status" 0 "$(status "$scan" --summary "$root")"

# What cannot be read is named on standard error as du does, counted in the
# summary, and ends the run with status 3. Permissions do not bite root, so
# root runs it as another user.
as_user=()
if [[ $(id -u) -eq 0 ]]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
chmod 755 "$work"
locked="$work/locked"
mkdir -p "$locked/none/sub" "$locked/listed/sub" "$locked/ok"
echo x > "$locked/listed/file"
echo y > "$locked/none/file"
chmod 000 "$locked/none"
chmod 444 "$locked/listed"
summary="$("${as_user[@]}" "$scan" --summary "$locked" 2>"$work/locked.err")"
check "unread status" 3 "$?"
check "unread messages" "$(printf "tolvane-scan: cannot access '%s/listed/file': Permission denied\ntolvane-scan: cannot read directory '%s/listed/sub': Permission denied\ntolvane-scan: cannot read directory '%s/none': Permission denied" "$locked" "$locked" "$locked")" \
    "$(cat "$work/locked.err")"
check "unread summary line" "2 directories could not be read." "$(printf '%s' "$summary" | tail -n 1)"
chmod 755 "$locked/none" "$locked/listed"

# ROOT must name a directory: not an empty argument, nor one relative to a
# working directory that was deleted (it used to walk "/").
check "empty root" 1 "$(status "$scan" '')"
check "empty root message" "tolvane-scan: '': No such file or directory" "$("$scan" '' 2>&1)"
mkdir "$work/gone"
deleted="$(cd "$work/gone" && rmdir "$work/gone" && "$scan" --csv "$work/gone.csv" . 2>&1; echo "status $?")"
check "deleted working directory" \
    "$(printf 'tolvane-scan: cannot find the working directory: No such file or directory\nstatus 1')" "$deleted"

# "--" ends the options; an option is never taken for a missing value.
check "-- ends the options" 2 "$(status "$scan" -- "$root" --summary)"
mkdir "$work/-dash"
check "a ROOT after --" "$work/-dash    0 " "$(cd "$work" && "$scan" --tree -- -dash)"
check "missing value" 2 "$(cd "$work" && status "$scan" --csv --tree "$root")"
check "no file named for the next option" "" "$(ls "$work/--tree" 2>/dev/null)"

# One file for two outputs, however spelled, is refused; so is the file that
# standard output goes to when the tree or summary is printed.
: > "$work/one"
ln -s one "$work/one-link"
check "csv and report through ./" 2 "$(status "$scan" --csv "$work/one" --report "$work/./one" "$root")"
check "csv and report through a link" 2 "$(status "$scan" --csv "$work/one" --report "$work/one-link" "$root")"
# Every output option against every kind of printed output, the file being
# the one standard output goes to: refused before anything is written.
for printed in "" "--tree" "--summary" "--largest 2" "--types" "--find own" "--compare $work/out.csv"; do
    for output in --csv --report --export; do
        # shellcheck disable=SC2086
        got="$("$scan" $output "$work/one" $printed "$root" >"$work/one" 2>/dev/null; echo $?)"
        if [[ -z "$printed" ]]; then
            check "$output alone into standard output's file" 0 "$got"
        else
            check "$output and $printed into one file" 2 "$got"
        fi
    done
done
check "csv to a pipe through /dev/stdout" "$(cat "$work/out.csv")" \
    "$("$scan" --unit KB --csv /dev/stdout "$root" | cat)"

# A closed standard output gets /dev/null: the tree does not land in the CSV.
"$scan" --unit KB --csv "$work/closed.csv" --tree "$root/" >&-
check "closed standard output status" 0 "$?"
check "closed standard output" "$(cat "$work/out.csv")" "$(cat "$work/closed.csv")"

# A run that fails keeps the data file of an earlier run and leaves no
# temporary file behind.
printf '"earlier",1\r\n' > "$work/keep.csv"
check "failed run status" 1 "$(status "$scan" --csv "$work/keep.csv" --report "$work/missing/r.txt" "$root")"
check "failed run keeps the earlier file" "$(printf '"earlier",1\r')" "$(cat "$work/keep.csv")"
check "no temporary file left" "" "$(ls -A "$work" | grep tolvane-)"

# Totals of 2^63 and more are positive; past 2^64 - 1 is an error naming the
# directory. Sparse files that large need tmpfs.
if shm="$(mktemp -d -p /dev/shm 2>/dev/null)" && truncate -s 4E "$shm/a" 2>/dev/null; then
    truncate -s 4E "$shm/b"
    check "total of 2^63" "$(printf '"%s",9223372036854775808\r' "$shm")" "$("$scan" --csv /dev/stdout "$shm")"
    truncate -s 4E "$shm/c" "$shm/d"
    err="$("$scan" --csv /dev/stdout "$shm" 2>&1 >/dev/null)"
    check "total past 2^64 status" 1 "$(status "$scan" "$shm")"
    check "total past 2^64 message" \
        "$(printf 'Error Number: 1004 occured.  \nThe total size passes 18,446,744,073,709,551,615 bytes: %s' "$shm")" "$err"
    rm -rf "$shm"
else
    echo "skipped: totals past 2^63 (no tmpfs in /dev/shm)"
fi

# SIGTERM stops like Ctrl-C: status 143, and the data file ends on a whole
# record. The walk writes to a FIFO that is not read (or read only to its
# first line) before the signals, so the program is blocked in the open or in
# a write: the signals land mid-walk, in a system call, every time.
# 4,021 directories whose long names make 540 KB of CSV, far more than the
# FIFO and the program's buffer hold.
mkdir -p "$work/big"
long="$(printf 'e%.0s' {1..100})"
(cd "$work/big" && mkdir -p d{1..20}/"$long"{1..200})
dirs=4021
mkfifo "$work/fifo"

pending() {  # pid signal: whether the signal waits to be delivered
    local mask=$((1 << ($2 - 1))) key value
    while read -r key value; do
        if [[ $key == SigPnd: || $key == ShdPnd: ]] && (((16#$value) & mask)); then return 0; fi
    done <"/proc/$1/status" 2>/dev/null
    return 1
}
# `timeout` signals the program and at once its process group: two SIGTERMs,
# the second after the first was taken.
terminate_twice() {
    kill -TERM "$1"
    while pending "$1" 15; do :; done
    kill -TERM "$1"
}

for target in open csv report; do
    printf '"earlier",1\r\n' > "$work/term.csv"
    if [[ $target == report ]]; then
        "$scan" --threads 1 --csv "$work/term.csv" --report "$work/fifo" "$work/big" &
    else
        "$scan" --threads 1 --csv "$work/fifo" "$work/big" &
    fi
    pid=$!
    if [[ $target == open ]]; then
        # Blocked opening the FIFO, which has no reader yet.
        if ! timeout 20 bash -c "until [[ \$(cat /proc/$pid/wchan 2>/dev/null) == wait_for_partner ]]; do :; done"; then
            echo "FAIL: the program never waited in the FIFO's open"
            fails=$((fails + 1))
        fi
        kill -TERM "$pid"
        while pending "$pid" 15; do :; done
        # A program that died of the signal never opens it: give up then.
        timeout 60 cat "$work/fifo" > "$work/term.csv"
    else
        exec 3<"$work/fifo"
        IFS= read -r -u 3 first
        terminate_twice "$pid"
        if [[ $target == csv ]]; then
            { printf '%s\n' "$first"; cat <&3; } > "$work/term.csv"
        else
            cat <&3 > /dev/null
        fi
        exec 3<&-
    fi
    wait "$pid"
    check "SIGTERM status ($target)" 143 "$?"
    records="$(grep -c '' "$work/term.csv")"
    if [[ $target == open ]]; then
        check "nothing written after SIGTERM in the open" 0 "$records"
    else
        check "records end whole after SIGTERM ($target)" "0d0a" "$(tail -c 2 "$work/term.csv" | od -An -tx1 | tr -d ' \n')"
        check "every line a record after SIGTERM ($target)" 0 "$(grep -c -v -E '^"[^"]*",[0-9]*'$'\r''$' "$work/term.csv")"
        if [[ $records -gt 0 && $records -lt $dirs ]]; then
            passes=$((passes + 1))
        else
            fails=$((fails + 1))
            echo "FAIL: SIGTERM did not stop the walk ($target): $records of $dirs records"
        fi
    fi
    check "no temporary file after SIGTERM ($target)" "" "$(ls -A "$work" | grep tolvane-)"
done

# A stop while a scan is read, before its first record: every earlier output
# is kept as it was. The scan comes through a FIFO held open until the
# signal is taken, so the stop lands while the scan is still being read.
"$scan" --export "$work/small.json" "$root" >/dev/null
printf '"earlier",1\r\n' > "$work/stop.csv"
printf 'earlier report' > "$work/stop.txt"
rm -f "$work/fifo-scan"
mkfifo "$work/fifo-scan"
"$scan" --csv "$work/stop.csv" --report "$work/stop.txt" --from "$work/fifo-scan" 2>/dev/null &
pid=$!
exec 3>"$work/fifo-scan"
head -c 20 "$work/small.json" >&3
kill -INT "$pid"
while pending "$pid" 2; do :; done
tail -c +21 "$work/small.json" >&3
exec 3>&-
wait "$pid"
check "SIGINT while a scan is read: status" 130 "$?"
check "SIGINT while a scan is read keeps the csv" "$(printf '"earlier",1\r')" "$(cat "$work/stop.csv")"
check "SIGINT while a scan is read keeps the report" "earlier report" "$(cat "$work/stop.txt")"
check "no temporary file after SIGINT while a scan is read" "" "$(ls -A "$work" | grep tolvane-)"
# An endless scan on standard input (its root's array never ends) is read
# until the stop and never copied: the signal is sent once a megabyte of it
# was read.
printf 'earlier report' > "$work/stop.txt"
mkdir -p "$work/tmpdir"
{ printf '[1,2,{},[{"name":"/r"}'; yes ',{"name":"f","asize":1}'; } |
    TMPDIR="$work/tmpdir" "$scan" --report "$work/stop.txt" --from - 2>/dev/null &
pid=$!
if ! timeout 20 bash -c "until (( \$(awk '/^rchar/ {print \$2}' /proc/$pid/io 2>/dev/null || echo 0) > 1048576 )); do :; done"; then
    echo "FAIL: the program never read standard input"
    fails=$((fails + 1))
fi
kill -INT "$pid"
if ! timeout 60 tail --pid="$pid" -f /dev/null; then
    echo "FAIL: SIGINT did not stop the reading of an endless scan"
    fails=$((fails + 1))
    kill -KILL "$pid"
fi
wait "$pid"
check "SIGINT while an endless scan is read: status" 130 "$?"
check "an endless scan is not copied" "" "$(ls -A "$work/tmpdir")"
check "SIGINT while an endless scan is read keeps the report" "earlier report" "$(cat "$work/stop.txt")"

# Standard output is written through its own descriptor, never opened again:
# a log that the shell appends to keeps what it had. "-" names it for every
# output, and makes no file of that name.
printf 'earlier line\n' > "$work/log.txt"
"$scan" --unit KB --csv /dev/stdout "$root" >> "$work/log.txt"
check "csv through /dev/stdout appends" "earlier line
$(cat "$work/out.csv")" "$(cat "$work/log.txt")"
(cd "$work" && "$scan" --unit KB --csv - "$root" >> "$work/log.txt")
check "csv to - appends" "earlier line
$(cat "$work/out.csv")
$(cat "$work/out.csv")" "$(cat "$work/log.txt")"
check "report to -" "$(cat "$work/report.txt")" "$(cd "$work" && "$scan" --unit KB --report - "$root")"
"$scan" --export "$work/export.json" "$root"
check "export to -" "$(sed 's/"timestamp":[0-9]*//' "$work/export.json")" \
    "$(cd "$work" && "$scan" --export - "$root" | sed 's/"timestamp":[0-9]*//')"
check "no file named -" "" "$(ls "$work/-" 2>/dev/null)"
check "- for two outputs" 2 "$(status "$scan" --csv - --report - "$root")"

# The same output twice would lose the first: refused.
check "--csv twice" 2 "$(status "$scan" --csv "$work/a.csv" --csv "$work/b.csv" "$root")"
check "--csv twice writes nothing" "" "$(ls "$work/a.csv" "$work/b.csv" 2>/dev/null)"

# A scan from a pipe is read as it comes, never copied: a TMPDIR without room
# changes nothing, and stays empty.
if [[ $(id -u) -eq 0 ]] && mkdir -p "$work/small" && mount -t tmpfs -o size=256k none "$work/small" 2>/dev/null; then
    "$scan" --export "$work/big.json" "$work/big" >/dev/null
    "$scan" --csv "$work/direct.csv" --from "$work/big.json"
    check "full TMPDIR status" 0 "$(TMPDIR="$work/small" status "$scan" --csv "$work/spool.csv" --from - <"$work/big.json")"
    check "full TMPDIR: the csv of the file itself" "$(cat "$work/direct.csv")" "$(cat "$work/spool.csv")"
    check "full TMPDIR: nothing written there" 0 "$(df --output=used -B1 "$work/small" | tail -n 1 | tr -d ' ')"
    check "full TMPDIR: nothing named there" "" "$(ls -A "$work/small")"
    umount "$work/small"
else
    echo "skipped: a full TMPDIR (needs root to mount a small tmpfs)"
fi

# A closed pipe on standard output ends the run quietly with status 141, as
# the signal would; the other outputs keep their earlier files.
printf 'earlier export' > "$work/keep.json"
printf 'earlier report' > "$work/keep.rep"
"$scan" --csv /dev/stdout --export "$work/keep.json" --report "$work/keep.rep" "$work/big" \
    2>"$work/pipe.err" | head -n 1 >/dev/null
check "closed standard output status" 141 "${PIPESTATUS[0]}"
check "closed standard output is quiet" "" "$(cat "$work/pipe.err")"
check "closed standard output keeps the export" "earlier export" "$(cat "$work/keep.json")"
check "closed standard output keeps the report" "earlier report" "$(cat "$work/keep.rep")"
check "no temporary file after a closed standard output" "" "$(ls -A "$work" | grep tolvane-)"

# A closed pipe that is another output is that output's error, named.
head -n 1 "$work/fifo" >/dev/null &
reader=$!
"$scan" --csv "$work/fifo" --report "$work/keep.rep" "$work/big" >/dev/null 2>"$work/pipe.err"
check "closed pipe status" 1 "$?"
wait "$reader"
check "closed pipe message" "$(printf 'Error Number: 32 occured.  \nBroken pipe: %s' "$work/fifo")" \
    "$(cat "$work/pipe.err")"
check "closed pipe keeps the report" "earlier report" "$(cat "$work/keep.rep")"
check "no temporary file after a closed pipe" "" "$(ls -A "$work" | grep tolvane-)"

# Every signal that ends the program takes its temporary files with it; the
# status still names the signal. The program is held in a write to a FIFO
# read only to its first line, with the export's temporary file open.
for signal in USR1 USR2 ALRM VTALRM PROF; do
    "$scan" --threads 1 --csv "$work/fifo" --export "$work/keep.json" "$work/big" 2>/dev/null &
    pid=$!
    exec 3<"$work/fifo"
    IFS= read -r -u 3 first
    check "a temporary file before SIG$signal" 1 "$(ls -A "$work" | grep -c tolvane-)"
    kill "-$signal" "$pid"
    wait "$pid"
    got=$?
    check "status after SIG$signal" $((128 + $(kill -l "$signal"))) "$got"
    exec 3<&-
    check "no temporary file after SIG$signal" "" "$(ls -A "$work" | grep tolvane-)"
    check "SIG$signal keeps the earlier export" "earlier export" "$(cat "$work/keep.json")"
done

finish

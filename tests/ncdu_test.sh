#!/usr/bin/env bash
# tolvane-scan beside du and Debian's ncdu on one fixture with sparse files,
# hard links and awkward names: --disk-usage --count-links-once against du,
# --export read by ncdu and exported again, ncdu's export read with --from,
# and files --from must refuse.
set -uo pipefail
scan="$1"
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

root="$work/t"
mkdir -p "$root/sparse/deep" "$root/links/a" "$root/links/b" "$root/names/$(printf 'q"b\\s')" \
    "$root/empty" "$root/$(printf 'bad\xff\x01dir')"
truncate -s 10M "$root/sparse/hole"                        # length 10 MiB, nothing allocated
dd if=/dev/urandom of="$root/sparse/part" bs=4096 count=3 seek=100 status=none
head -c 20000 /dev/urandom > "$root/sparse/deep/full"
head -c 7000 /dev/urandom > "$root/links/one"
ln "$root/links/one" "$root/links/one-again"               # same directory: counted once
head -c 9000 /dev/urandom > "$root/links/a/shared"
ln "$root/links/a/shared" "$root/links/b/shared"           # across directories
head -c 100 /dev/urandom > "$root/names/$(printf 'tab\there')"
head -c 200 /dev/urandom > "$root/names/$(printf 'line\nfeed')"
head -c 300 /dev/urandom > "$root/names/$(printf 'caf\xc3\xa9')"
head -c 400 /dev/urandom > "$root/$(printf 'bad\xff\x01dir')/$(printf '\xfe')"
ln -s ../links/one "$root/names/link"
mkfifo "$root/names/fifo"
sync "$root" 2>/dev/null || true

# --- Space counted as du counts it ------------------------------------------
# du's total of a directory less the blocks of the directories in it, in bytes.
du_files_bytes() {
    local dir="$1" total dirs
    total=$(du -x -B1 -s "$dir" | cut -f1)
    dirs=$(find "$dir" -xdev -type d -printf '%b\n' | awk '{s += $1} END {print s * 512}')
    echo $((total - dirs))
}
# The CSV's value for a directory (empty means 0).
csv_value() {  # file path
    awk -v p="\"$2\"" -F'\r' '{ i = length(p); if (substr($1, 1, i) == p && substr($1, i + 1, 1) == ",") { v = substr($1, i + 2); print (v == "" ? 0 : v); exit } }' "$1"
}
"$scan" --unit B --disk-usage --count-links-once --csv "$work/du_b.csv" "$root"
"$scan" --unit KB --disk-usage --count-links-once --csv "$work/du_kb.csv" "$root"
for d in "" /sparse /sparse/deep /links /names /empty "/$(printf 'bad\xff\x01dir')"; do
    want=$(du_files_bytes "$root$d")
    check "du bytes $d" "$want" "$(csv_value "$work/du_b.csv" "$root$d")"
    # du -k rounds up; Tolvane rounds half away from zero: within one KB.
    kb=$(csv_value "$work/du_kb.csv" "$root$d")
    duk=$(( $(du -x -k -s "$root$d" | cut -f1) - $(find "$root$d" -xdev -type d -printf '%b\n' | awk '{s += $1} END {print int(s / 2)}') ))
    diff=$((kb - duk)); diff=${diff#-}
    check "du -k $d (tolvane $kb, du $duk)" "within" "$([[ $diff -le 1 ]] && echo within || echo off)"
done
# A link across directories counts where the walk meets it first (links/a in
# byte order; du's order may differ): the two directories together agree.
ab=$(( $(csv_value "$work/du_b.csv" "$root/links/a") + $(csv_value "$work/du_b.csv" "$root/links/b") ))
both=$(( $(du -x -B1 -s -c "$root/links/a" "$root/links/b" | tail -n 1 | cut -f1) - $(find "$root/links/a" "$root/links/b" -type d -printf '%b\n' | awk '{s += $1} END {print s * 512}') ))
check "links a+b" "$both" "$ab"
check "links a first" "$(du_files_bytes "$root/links/a")" "$(csv_value "$work/du_b.csv" "$root/links/a")"
check "links b not again" "0" "$(csv_value "$work/du_b.csv" "$root/links/b")"
# Without the options: lengths, every link counted (as before).
"$scan" --unit B --csv "$work/len.csv" "$root"
check "length of files" "$(( 10485760 + 103 * 4096 + 20000 ))" "$(csv_value "$work/len.csv" "$root/sparse")"
check "links counted per name" "$(( 7000 * 2 + 9000 * 2 ))" "$(csv_value "$work/len.csv" "$root/links")"

# --- Scans that travel: Tolvane's export through Debian's ncdu ----------------
# ncdu writes one item a line, as Tolvane does, and leaves out zero sizes;
# it keeps modification times only in its extended mode (-e).
normalize() { sed -e '1d' -e 's/,"asize":0//; s/,"dsize":0//; s/,"mtime":[0-9]*//' "$1"; }
times() { grep -a -o '"mtime":[0-9]*' "$1" | sort; }
"$scan" --export "$work/tolvane.json" "$root" >/dev/null
ncdu -f "$work/tolvane.json" -o "$work/again.json" 2>"$work/ncdu.err"
check "ncdu reads the export" "0" "$?"
check "ncdu writes it back the same (names, sizes, nesting)" \
    "$(normalize "$work/tolvane.json")" "$(normalize "$work/again.json")"
ncdu -e -f "$work/tolvane.json" -o "$work/extended.json" 2>"$work/ncdu.err"
check "ncdu -e reads the export" "0" "$?"
check "every file's time is exported" "$(find "$root" ! -type d -printf x | wc -c)" \
    "$(times "$work/tolvane.json" | wc -l)"
check "ncdu -e keeps the times" "$(times "$work/tolvane.json")" "$(times "$work/extended.json")"
gzip -c "$work/again.json" > "$work/again.json.gz"
for measure in "" --disk-usage; do
    for links in "" --count-links-once; do
        "$scan" $measure $links --csv "$work/walk.csv" "$root"
        "$scan" $measure $links --csv "$work/back.csv" --from "$work/again.json.gz"
        check "round trip totals $measure $links" "$(cat "$work/walk.csv")" "$(cat "$work/back.csv")"
    done
done
# A scan that can be read only once (a pipe, a process substitution,
# standard input as "-"), plain or compressed, gives what the file gives.
"$scan" --csv "$work/file.csv" --from "$work/again.json.gz"
for way in "substitution" "substitution gz" "stdin" "stdin gz" "fifo"; do
    rm -f "$work/way.csv" "$work/way.fifo"
    case "$way" in
    "substitution") "$scan" --csv "$work/way.csv" --from <(cat "$work/again.json") ;;
    "substitution gz") "$scan" --csv "$work/way.csv" --from <(cat "$work/again.json.gz") ;;
    "stdin") "$scan" --csv "$work/way.csv" --from - < "$work/again.json" ;;
    "stdin gz") cat "$work/again.json.gz" | "$scan" --csv "$work/way.csv" --from - ;;
    "fifo") mkfifo "$work/way.fifo"
        cat "$work/again.json" > "$work/way.fifo" &
        "$scan" --csv "$work/way.csv" --from "$work/way.fifo"; wait ;;
    esac
    check "scan read once: $way" "$(cat "$work/file.csv")" "$(cat "$work/way.csv" 2>&1)"
done
check "scan on stdin, CSV on stdout" "$(cat "$work/file.csv")" \
    "$("$scan" --csv - --from - < "$work/again.json")"
check "a bad scan on stdin is refused" 1 "$(status "$scan" --from - <<< '[1,2,{},[')"
# Names keep their bytes: a tab, a line feed, a quote, a backslash, 0xff, 0x01.
check "escaped tab" 1 "$(grep -c -F '{"name":"tab\there","asize":100,' "$work/tolvane.json")"
check "escaped line feed" 1 "$(grep -c -F '{"name":"line\nfeed","asize":200,' "$work/tolvane.json")"
check "escaped quote" 1 "$(grep -c -F '[{"name":"q\"b\\s"}' "$work/tolvane.json")"
check "raw bytes" 1 "$(grep -c -a -F "$(printf '[{"name":"bad\xff\\u0001dir"}')" "$work/tolvane.json")"
check "link marked" 1 "$(grep -c -F '{"name":"link","asize":12,"dsize":0,"notreg":true,"mtime":' "$work/tolvane.json")"
check "hard link marked" 2 "$(grep -c '"name":"shared",.*"hlnkc":true,"nlink":2' "$work/tolvane.json")"

# --- ncdu's own export read by Tolvane: the same totals as Tolvane's walk -----
# ncdu lists in the order the directory gives; Tolvane walks in byte order. So
# the CSVs are compared sorted, and with links counted once the one link across
# directories may be credited to either of its two directories.
ncdu -0 -x -o "$work/ncdu.json" "$root" 2>/dev/null
for measure in "" --disk-usage; do
    "$scan" $measure --unit B --csv "$work/walk.csv" --tree "$root" > "$work/walk.tree"
    "$scan" $measure --unit B --csv "$work/ncdu.csv" --tree --from "$work/ncdu.json" > "$work/ncdu.tree"
    check "ncdu -o csv $measure" "$(sort "$work/walk.csv")" "$(sort "$work/ncdu.csv")"
    check "ncdu -o tree $measure" "$(cat "$work/walk.tree")" "$(cat "$work/ncdu.tree")"
    "$scan" $measure --count-links-once --unit B --csv "$work/walk.csv" "$root"
    "$scan" $measure --count-links-once --unit B --csv "$work/ncdu.csv" --from "$work/ncdu.json"
    check "ncdu -o csv links once $measure" "$(grep -a -v '/links/[ab]"' "$work/walk.csv" | sort)" \
        "$(grep -a -v '/links/[ab]"' "$work/ncdu.csv" | sort)"
done
check "summary counts" "$("$scan" --summary "$root" | head -n 2)" \
    "$("$scan" --summary --from "$work/ncdu.json" | head -n 2)"

# --- Marks: a mount point and an unreadable directory -------------------------
if mkdir -p "$root/mnt" && mount -t tmpfs none "$root/mnt" 2>/dev/null; then
    "$scan" --export "$work/mnt.json" "$root" >/dev/null
    umount "$root/mnt"
    check "other file system" 1 "$(grep -c -F '[{"name":"mnt","excluded":"othfs"}]' "$work/mnt.json")"
fi
rmdir "$root/mnt" 2>/dev/null
chmod 000 "$root/empty"
if [[ $(id -u) -eq 0 ]]; then
    # root reads everything: walk as nobody.
    chmod 755 "$work"; chmod -R a+rX "$root" 2>/dev/null; chmod 000 "$root/empty"
    mkdir -m 777 "$work/out"
    setpriv --reuid=65534 --regid=65534 --clear-groups "$scan" --export "$work/out/err.json" "$root"
    mv "$work/out/err.json" "$work/err.json"
else
    "$scan" --export "$work/err.json" "$root" >/dev/null
fi
check "read error" 1 "$(grep -c -F '[{"name":"empty","read_error":true}]' "$work/err.json")"
chmod 755 "$root/empty"

# --- Files --from refuses, naming the place; no output is touched ------------
bad() {  # name content expected-message-part
    printf '%s' "$2" > "$work/bad.json"
    rm -f "$work/bad.csv"
    local err code
    err="$("$scan" --csv "$work/bad.csv" --from "$work/bad.json" 2>&1 >/dev/null)"
    code=$?
    check "bad $1: status" 1 "$code"
    check "bad $1: message" "yes" "$([[ "$err" == *"$3"* ]] && echo yes || echo "no: $err")"
    check "bad $1: no csv" "absent" "$([[ -e "$work/bad.csv" ]] && echo present || echo absent)"
}
head='[1,2,{"progname":"x","nested":[1,{"a":null}]},
[{"name":"/r"},'
bad "not json" 'hello' "bad.json: line 1, column 1: expected '['"
bad "major 2" '[2,0,{},[{"name":"/r"}]]' "line 1, column 2: not an ncdu export of major version 1"
bad "cut short" "$head"'
{"name":"f","asize":1}' "line 3, column 23: the file ends too early"
bad "negative size" "$head"'
{"name":"f","asize":-1}]]' "line 3, column 21: expected a whole number"
bad "slash in name" "$head"'
[{"name":"a/b"}]]]' "line 3, column 2: a directory name"
bad "no name" "$head"'
{"asize":1}]]' "line 3, column 1: an item without a name"
bad "trailing" "$head"'
{"name":"f"}]] x' "more after the end"
bad "string size" "$head"'
{"name":"f","asize":"1"}]]' "expected a whole number"
bad "skipped value not json" '[1,2,{"a" "b" : : ,,},[{"name":"/r"}]]' "line 1, column 11: expected ':'"
bad "leading zero" "$head"'
{"name":"f","asize":007}]]' "line 3, column 21: a number with a leading zero"
bad "NUL in the root" '[1,2,{},[{"name":"/r\u0000x"}]]' "line 1, column 10: the root directory's name holds NUL"
bad "one name twice" "$head"'
[{"name":"d"}],
[{"name":"d"}]]]' "line 4, column 2: a second entry of the name at line 3, column 2"
bad "long name" "$head"'
{"name":"'"$(head -c 5000 /dev/zero | tr '\0' n)"'"}]]' "line 3, column 9: a name longer than 4,096 bytes"
bad "total past 2^64" '[1,2,{},[{"name":"/r"},{"name":"a","asize":18446744073709551615},{"name":"b","asize":1}]]' \
    "Error Number: 1004 occured."
# The space on disk past 2^64 - 1 is named as the space, whatever the run
# counts: the length is the one that fits.
for measure in "" --disk-usage; do
    check "space past 2^64 names the space ($measure)" "The total space on disk passes 18,446,744,073,709,551,615 bytes: /r" \
        "$("$scan" $measure --from <(printf '%s' '[1,2,{},[{"name":"/r"},{"name":"a","dsize":18446744073709551615},{"name":"b","dsize":1}]]') 2>&1 | tail -n 1)"
done
# Nested past 65,536 levels: refused where the level opens, status 1, and no
# output touched.
{ printf '[1,2,{},[{"name":"/r"}'; for ((i = 0; i < 65537; i++)); do printf ',[{"name":"d"}'; done; } |
    gzip -c > "$work/deep.json.gz"
printf '"earlier",1\r\n' > "$work/keep.csv"
err="$("$scan" --csv "$work/keep.csv" --from "$work/deep.json.gz" 2>&1)"
check "nested too deep: status" 1 "$?"
check "nested too deep: message" "$work/deep.json.gz: line 1, column 917528: directories nested deeper than 65,536 levels" \
    "$(printf '%s' "$err" | tail -n 1 | sed 's/^The scan file could not be read: //')"
check "nested too deep: the csv kept" "$(printf '"earlier",1\r')" "$(cat "$work/keep.csv")"
# gzip members one after another are one scan, as gzip reads them; bytes
# after the last that are no gzip are refused, never dropped.
{ head -c 100 "$work/again.json" | gzip -c; tail -c +101 "$work/again.json" | gzip -c; } > "$work/members.json.gz"
check "two gzip members" "$(cat "$work/file.csv")" "$("$scan" --csv - --from "$work/members.json.gz")"
{ gzip -c "$work/again.json"; printf 'junk'; } > "$work/junk.json.gz"
check "bytes after the gzip data: status" 1 "$(status "$scan" --from "$work/junk.json.gz")"
check "bytes after the gzip data: message" "yes" \
    "$([[ "$("$scan" --from "$work/junk.json.gz" 2>&1)" == *"bytes after the end of the gzip data that are no gzip data"* ]] && echo yes || echo no)"
# A flat scan too large for the memory there is says so, not "nested".
if (ulimit -v 100000; "$scan" --version) >/dev/null 2>&1; then
    { printf '[1,2,{},[{"name":"/r"}'; seq -f ',{"name":"file-with-a-long-name-%.0f","asize":1}' 1 1000000; printf ']]'; } > "$work/flat.json"
    err="$(ulimit -v 100000; "$scan" --from "$work/flat.json" 2>&1)"
    check "out of memory: status" 1 "$(ulimit -v 100000; status "$scan" --from "$work/flat.json")"
    check "out of memory: message" "yes" "$([[ "$err" == *"Out of memory"* && "$err" != *nested* ]] && echo yes || echo "no: $err")"
else
    echo "skipped: out of memory (the program does not start under ulimit -v, as under a sanitizer)"
fi
printf '%s' "$head" | gzip -c | head -c 30 > "$work/cut.json.gz"
check "cut gzip" 1 "$(status "$scan" --from "$work/cut.json.gz")"
check "missing file" 1 "$(status "$scan" --from "$work/none.json")"
check "from and root" 2 "$(status "$scan" --from "$work/again.json" "$root")"
check "from and export" 2 "$(status "$scan" --from "$work/again.json" --export "$work/x.json")"
check "output over the scan" 2 "$(status "$scan" --from "$work/again.json" --csv "$work/again.json")"
# Every cut of a real export is refused (status 1, never a crash), and nothing
# is written: the parser meets the end of the file at every kind of place.
size=$(stat -c %s "$work/again.json")
cuts_ok=yes
for ((n = 0; n < size - 2; n += 13)); do
    head -c "$n" "$work/again.json" > "$work/cut.json"
    rm -f "$work/cut.csv"
    "$scan" --from "$work/cut.json" --csv "$work/cut.csv" >/dev/null 2>&1
    code=$?
    if [[ $code -ne 1 || -e "$work/cut.csv" ]]; then cuts_ok="no: $n bytes gave status $code"; break; fi
done
check "every cut refused" yes "$cuts_ok"
# A scan read back paints the map the walk paints: the files are there.
if [[ "$("$scan" --map "$work/probe.png" "$root" 2>&1)" != *"cannot paint"* ]]; then
    "$scan" --export "$work/map.json" --map "$work/walk.png" "$root" >/dev/null
    "$scan" --from "$work/map.json" --map "$work/from.png" >/dev/null
    printf '[1,2,{},[{"name":"%s"}]]' "$root" > "$work/empty.json"
    "$scan" --from "$work/empty.json" --map "$work/empty.png" >/dev/null
    check "map from a scan" "same" "$(cmp -s "$work/walk.png" "$work/from.png" && echo same || echo differs)"
    check "map from a scan is not empty" "differs" \
        "$(cmp -s "$work/empty.png" "$work/from.png" && echo same || echo differs)"
fi
# Deep nesting is read without recursion.
{ printf '[1,2,{},[{"name":"/r"}'; for i in $(seq 20000); do printf ',[{"name":"d"}'; done
  printf ',{"name":"f","asize":5}'; for i in $(seq 20001); do printf ']'; done; printf ']'; } > "$work/deep.json"
check "deep nesting" "\"/r\",5" "$("$scan" --from "$work/deep.json" --csv /dev/stdout | tail -n 1 | tr -d '\r')"

finish

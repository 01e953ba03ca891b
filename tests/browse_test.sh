#!/usr/bin/env bash
# tolvane-scan --browse driven in a terminal: tmux runs it in a pane of a
# known size, keys go in with send-keys, the screen comes back with
# capture-pane. Walk, orders, entering and leaving, details, help, resize,
# colour, quitting, and the terminal given back after a signal.
set -uo pipefail
scan="$1"
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/tmux_screen.sh"
# Widths of wide characters, in the checks and in the browser.
export LC_ALL=C.UTF-8
work="$(mktemp -d)"
# A tmux server of its own for each start: a server being killed must not
# take the next session with it.
socket="tolvane-browse-test-$$"
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

root="$work/t"
mkdir -p "$root/zz-big/inner" "$root/mid" "$root/日本語の名前"
head -c 300000 /dev/zero > "$root/zz-big/inner/data"
head -c 20000 /dev/zero > "$root/mid/f"
head -c 1000 /dev/zero > "$root/aa-small.txt"
head -c 10 /dev/zero > "$root/$(printf 'esc\033[31mred')"
head -c 5000 /dev/zero > "$root/日本語の名前/f"
# Modified, newest first: aa-small.txt, mid's file, the escape's, the wide
# name's file, zz-big's file.
touch -d '2026-01-02 03:04:05 UTC' "$root/aa-small.txt"
touch -d '2020-05-01 00:00:00 UTC' "$root/mid/f"
touch -d '2015-05-01 00:00:00 UTC' "$root/$(printf 'esc\033[31mred')"
touch -d '2010-05-01 00:00:00 UTC' "$root/日本語の名前/f"
touch -d '2001-05-01 00:00:00 UTC' "$root/zz-big/inner/data"

# The names of the five entries, in the order shown.
names() {
    screen | sed -n 3,7p | sed 's/.* [0-9,]* *[/]\{0,1\}\([^ ].*\)$/\1/; s/ *$//' | tr '\n' ' ' | sed 's/ $//'
}
# Starts the browser in a fresh 80x24 pane, noting its exit status and the
# terminal's modes before and after.
start() {
    fresh
    rm -f "$work/status" "$work/before" "$work/after" "$work/pid"
    tm new-session -d -s b -x 80 -y 24 \
        "stty -g > '$work/before'; sh -c 'ulimit -c 0; echo \$\$ > \"$work/pid\"; exec env LANG=C.UTF-8 TZ=UTC0 $1 \"$scan\" --browse $2'; echo \$? > '$work/status'; stty -g > '$work/after'; sleep 60"
}

start "NO_COLOR=1" "'$root'"
wait_for "Total" || exit 1
check "title" "Tolvane ~ arrows move, Right enters, Left goes up, ? for help" "$(line 1 | sed 's/ *$//')"
check "path line" "--- $root " "$(line 2 | sed 's/-*$//')"
# Largest first; directories with their items, files without.
check "first entry" "   293 KiB [ 92.0% ######### ]        2 /zz-big" "$(line 3 | sed 's/ *$//')"
check "order by size" "zz-big mid 日本語の名前 aa-small.txt esc␛[31mred" "$(names)"
# Wide characters take their two columns: names start in one column, the
# 41st ("/zz-big" ends in the 47th, "/日本語の名前" in the 53rd).
check "name's column" "47" "$(line 3 | sed 's/ *$//' | wc -L)"
check "wide name's column" "53" "$(screen | grep -F '日本語' | sed 's/ *$//' | wc -L)"
# Both measures, as ncdu's status line has them (space on disk depends on
# the file system).
check "status" " Total disk usage: N  Apparent size: 318 KiB  Items: 9  Order: size v" \
    "$(line 24 | sed 's/ *$//; s/usage: [0-9.]* [KMG]*i*B /usage: N /')"

tm send-keys -t b n
wait_for "Order: name ^" || exit 1
check "order by name" "aa-small.txt" "$(line 3 | awk '{print $NF}')"
tm send-keys -t b s
wait_for "Order: size v" || exit 1
# By last modification: newest first, a directory by its newest file; the
# cursor stays on zz-big, now last, and the details follow it to the top.
press M "Order: modified v"
check "order by modification" "aa-small.txt mid esc␛[31mred 日本語の名前 zz-big" "$(names)"
press i "Newest file:"
check "details of a directory's time" "Newest file:     2001-05-01 00:00:00 +0000" \
    "$(screen | grep '^Newest file:' | sed 's/ *$//')"
press Home "Modified:"
check "details of a file's time" "Modified:        2026-01-02 03:04:05 +0000" \
    "$(screen | grep '^Modified:' | sed 's/ *$//')"
press Escape "!Modified:"
press M "Order: modified ^"
check "oldest first" "zz-big 日本語の名前 esc␛[31mred mid aa-small.txt" "$(names)"
press s "Order: size v"
tm send-keys -t b Home

# Enter the largest directory, and back to it.
tm send-keys -t b Right
wait_for "--- $root/zz-big " || exit 1
check "entered: the row that goes up first" "/.." "$(line 3 | awk '{print $NF}')"
check "entered" "/inner" "$(line 4 | awk '{print $NF}')"
tm send-keys -t b Left
wait_for "--- $root " || exit 1
tm send-keys -t b i
wait_for "Path:" || exit 1
check "details path" "Path:            $root/zz-big" "$(screen | grep '^Path:' | sed 's/ *$//')"
check "details sizes" "Length of files: 293 KiB (300,000 bytes)" \
    "$(screen | grep '^Length' | sed 's/ *$//')"
tm send-keys -t b Escape
wait_for "!Path:" || exit 1
check "details closed" "" "$(screen | grep '^Path:')"
tm send-keys -t b '?'
wait_for "order by size" || exit 1
tm send-keys -t b x
wait_for "/zz-big" || exit 1

# A larger terminal: the lines follow it.
tm resize-window -t b -x 100 -y 30
wait_for "$(printf -- '-%.0s' $(seq 20))" || exit 1
for _ in $(seq 300); do [[ -n "$(line 30)" ]] && break; sleep 0.1; done
settle
check "path line after resize" "100" "$(line 2 | tr -d '\n' | wc -m)"
check "status at the new bottom" " Total" "$(line 30 | cut -c 1-6)"

# No colour asked for: the title is reversed, not coloured.
title="$(tm capture-pane -e -p -t b | sed -n 1p)"
check "no colour under NO_COLOR" "reversed" "$([[ "$title" == *$'\e[7m'* && "$title" != *'46m'* ]] && echo reversed || echo "$title" | od -c | head -3)"

tm send-keys -t b q
check "q quits" "0" "$(exit_status)"
check "terminal modes given back" "$(cat "$work/before")" "$(cat "$work/after")"
check "screen given back" "" "$(screen | grep -F 'Tolvane ~')"

# With colour: the title in colour. A stop signal ends it as a signal would,
# and the terminal is given back.
start "" "'$root'"
wait_for "Total" || exit 1
title="$(tm capture-pane -e -p -t b | sed -n 1p)"
check "colour by default" "coloured" "$([[ "$title" == *'46m'* ]] && echo coloured || echo "$title" | od -c | head -3)"
kill -TERM "$(cat "$work/pid")"
check "SIGTERM" "143" "$(exit_status)"
check "terminal modes given back after a signal" "$(cat "$work/before")" "$(cat "$work/after")"

# Ctrl-\ and the signals of a fault or an assertion end it as their default
# action would (without a core: ulimit -c 0), with the terminal given back:
# the normal screen, the cursor shown, the modes as before.
# A sanitizer build's own handlers of these signals (which would win over
# the browser's) are switched off: a released build has none.
nosan="ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0"
for signal in QUIT ABRT SEGV BUS FPE ILL; do
    start "$nosan" "'$root'"
    wait_for "Total" || exit 1
    if [[ $signal == QUIT ]]; then tm send-keys -t b 'C-\'; else kill -$signal "$(cat "$work/pid")"; fi
    check "SIG$signal status" "$((128 + $(kill -l $signal)))" "$(exit_status)"
    check "SIG$signal: normal screen, cursor shown" "0 1" \
        "$(tm display-message -p -t b '#{alternate_on} #{cursor_flag}')"
    check "SIG$signal: terminal modes given back" "$(cat "$work/before")" "$(cat "$work/after")"
done

# A scan read back: the progress shows while it is read (here: while the
# scan waits in a FIFO, which can be read only once), then the browser.
"$scan" --export "$work/scan.json" "$root" >/dev/null
mkfifo "$work/fifo"
start "" "--from '$work/fifo'"
wait_for "Tolvane ~ walking" || exit 1
check "progress" "  Directories   0" "$(screen | grep 'Directories' | sed 's/ *$//')"
cat "$work/scan.json" > "$work/fifo"
wait_for "Total" || exit 1
check "scan browsed" "/zz-big" "$(line 3 | awk '{print $NF}')"
tm send-keys -t b q
check "q quits a scan" "0" "$(exit_status)"

# A directory that could not be read: said once the terminal is given back,
# and the status says the totals leave something out, as a walk's does.
# (root reads everything: the walk then runs as nobody.)
locked="$work/locked"
mkdir -p "$locked/no" && echo x > "$locked/f" && chmod 000 "$locked/no"
as_user=""
if [[ $(id -u) -eq 0 ]]; then
    chmod 755 "$work" "$locked"
    chmod a+r "$locked/f"
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
start "$as_user" "'$locked'"
wait_for "Total" || exit 1
tm send-keys -t b q
check "quit with something unread" "3" "$(exit_status)"
check "unread said" "tolvane-scan: 1 directory could not be read and counts as empty" \
    "$(screen | grep -F 'could not be read and' | sed 's/ *$//')"
chmod 755 "$locked/no"

# A scan on standard input, as from another machine over ssh: keys come from
# the terminal itself.
fresh
rm -f "$work/status" "$work/after"
tm new-session -d -s b -x 80 -y 24 \
    "cat '$work/scan.json' | env LANG=C.UTF-8 '$scan' --browse --from -; echo \$? > '$work/status'; stty -g > '$work/after'; sleep 60"
wait_for "Total" || exit 1
check "scan on standard input browsed" "/zz-big" "$(line 3 | awk '{print $NF}')"
tm send-keys -t b Right
wait_for "zz-big -" || exit 1
tm send-keys -t b q
check "q quits a scan from standard input" "0" "$(exit_status)"

# Without an output option, on a terminal: the root's entries with their
# share, names shown safely.
fresh
tm new-session -d -s b -x 80 -y 24 "'$scan' '$root'; sleep 60"
wait_for "zz-big/" || exit 1
check "default output on a terminal" \
"$(printf '%s\n' \
 "  318 KiB                       $root" \
 "  293 KiB  [######### ]  92.0%  zz-big/" \
 " 19.5 KiB  [#         ]   6.1%  mid/" \
 " 4.88 KiB  [          ]   1.5%  日本語の名前/" \
 "   1000 B  [          ]   0.3%  aa-small.txt" \
 "     10 B  [          ]   0.0%  esc␛[31mred")" \
    "$(screen | sed -n 1,6p | sed 's/ *$//')"

finish

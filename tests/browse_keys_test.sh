#!/usr/bin/env bash
# The terminal browser's keys as ncdu's and gdu's users reach for them, in
# tmux: the '.' mark above what could not be read and u's list of it (and
# standard error after), '@' on a link only and i's link lines, search,
# directories first, the time column, G, an unknown key's hint, b's shell,
# r after a file is added, help scrolling at 40x10, and the screen cleared on
# exit where the terminal has no alternate screen (TERM=vt100).
set -uo pipefail
scan="$1"
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/tmux_screen.sh"
export LC_ALL=C.UTF-8
work="$(mktemp -d)"
socket="tolvane-keys-test-$$"
trap 'tm kill-server 2>/dev/null; chmod -R u+rwx "$work"; rm -rf "$work"' EXIT

root="$work/t"
mkdir -p "$root/outer/locked/deep" "$root/middle" "$root/zdir"
head -c 40000 /dev/zero >"$root/outer/big"
head -c 3000 /dev/zero >"$root/middle/mid.dat"
head -c 2000 /dev/zero >"$root/middle-file"
head -c 100 /dev/zero >"$root/zdir/z"
ln -s middle-file "$root/link"
touch -d '2021-03-04 05:06:00 UTC' "$root/middle-file"
chmod 000 "$root/outer/locked"
mkdir -m 777 "$work/out"
as_user=""
if [[ $(id -u) -eq 0 ]]; then
    # root reads everything: the walk runs as nobody.
    chmod 755 "$work"
    chmod -R a+rX "$root"
    chmod 000 "$root/outer/locked"
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi

# The row of an entry's name, trailing blanks dropped.
row() { screen | grep -E " /?$1 *\$" | sed 's/ *$//'; }
start() {  # environment, size
    fresh
    rm -f "$work/status" "$work/after" "$work/err"
    tm new-session -d -s b -x "${2%x*}" -y "${2#*x}" \
        "env $1 LANG=C.UTF-8 TZ=UTC0 SHELL=/bin/sh $as_user '$scan' --browse '$root' 2>'$work/err'; echo \$? > '$work/status'; stty -g > '$work/after'; sleep 60"
}

start "NO_COLOR=1" 80x24
wait_for "Total disk usage" || exit 1
check "'.' above what was not read" "." "$(row outer | cut -c1)"
check "'@' on the link" "@" "$(row link | cut -c1)"
check "no '@' on a directory" " " "$(row middle | cut -c1)"
press Right "--- $root/outer "
check "'!' on what was not read" "!" "$(row locked | cut -c1)"
press u "Could not be read"
check "u lists it" "  cannot read directory '$root/outer/locked': Permission denied" \
    "$(screen | grep -F "cannot read directory" | sed 's/ *$//')"
press x "!Could not be read"
press Left "--- $root "

# Search: the list keeps what holds the text, n goes to the next match.
press / "Enter keeps, Esc ends"
tm send-keys -t b -l "MIDDLE"
wait_for "/MIDDLE_  2 of 5" || exit 1
check "search keeps the matches" "2" "$(screen | grep -cE '/?middle(-file)? *$')"
check "search hides the rest" "0" "$(screen | grep -cE '/outer *$')"
press Enter "n next, Esc ends"
press i "Name:"
first="$(screen | grep '^Name:' | sed 's/ *$//')"
press Escape "!Name:"
tm send-keys -t b n
press i "Name:"
check "n: the next match" "1" "$([[ "$(screen | grep '^Name:' | sed 's/ *$//')" != "$first" ]] && echo 1)"
press Escape "!Name:"
press Escape "Total disk usage"
check "Esc: every entry again" "1" "$(screen | grep -cE '/outer *$')"

# t, m, G, an unknown key.
press t "directories first"
press m "2021-03-04 05:06"
check "time column" "1" "$(row middle-file | grep -c '2021-03-04 05:06 middle-file')"
press G "Items:"
press i "Name:"
check "G: the last entry" "Name:            link" "$(screen | grep '^Name:' | sed 's/ *$//')"
check "i on a link: its target" "Link to:         middle-file" "$(screen | grep '^Link to:' | sed 's/ *$//')"
check "i: inode and links" "2" "$(screen | grep -cE '^(Inode:  .*on device|Links: +1)')"
press Escape "!Name:"
press x "? lists the keys"

# b: a shell in the current directory; the browser waits and redraws.
press b "exit returns to Tolvane"
tm send-keys -t b -l "pwd > '$work/out/shell-was-in'; exit"
tm send-keys -t b Enter
wait_for "Items:" || exit 1
check "b: the shell ran in the directory" "$root" "$(cat "$work/out/shell-was-in" 2>/dev/null)"

# r walks again: a file added meanwhile shows, in the directory r was
# pressed in.
tm send-keys -t b Home
tm send-keys -t b Down
press Right "--- $root/middle "
head -c 5000 /dev/zero >"$root/middle/added-later"
chmod a+r "$root/middle/added-later"
press r "added-later"
check "r: back in the directory" "--- $root/middle " "$(line 2 | sed 's/-*$//')"
press Left "--- $root "

# The help scrolls on a small screen.
tm resize-window -t b -x 40 -y 10
wait_for "Tolvane ~ ? for help" || exit 1
press '?' "-- Down: more"
press Down "  Up, Down, k, j"
press End "Any key closes this help."
press Home "Keys"
press q "!Keys"
tm send-keys -t b q
check "quit with something unread" "3" "$(exit_status)"
check "what was not read, on standard error" \
    "tolvane-scan: cannot read directory '$root/outer/locked': Permission denied" \
    "$(grep -F "cannot read directory" "$work/err")"

# No alternate screen: the browser's screen is cleared on exit, the prompt
# at the top.
start "TERM=vt100" 80x24
wait_for "Total disk usage" || exit 1
tm send-keys -t b q
exit_status >/dev/null
settle
check "vt100: nothing of the browser left" "0" "$(screen | grep -c 'Tolvane ~\|Total disk usage')"

finish

# The terminal tests' way of driving a program in tmux, sourced by them:
# a tmux server of its own for each start (a server being killed must not
# take the next session with it), the pane "b" read back with capture-pane,
# and waits on what the screen shows. The caller sets `socket` and `work`,
# and has its start() write the exit status to $work/status and the
# terminal's modes to $work/after when the program ends.
servers=0
tm() { tmux -L "$socket-$servers" -f /dev/null "$@"; }
fresh() {
    tm kill-server 2>/dev/null
    servers=$((servers + 1))
}
screen() { tm capture-pane -p -t b 2>/dev/null; }
line() { screen | sed -n "$1p"; }
# Waits until the screen stays the same for a tenth of a second: a redraw
# that tmux has taken only in part is not looked at.
settle() {
    local last="" now
    for _ in $(seq 100); do
        now="$(tm capture-pane -e -p -t b 2>/dev/null)"
        [[ "$now" == "$last" ]] && return 0
        last="$now"
        sleep 0.1
    done
}
# Waits up to thirty seconds (a loaded machine; a bound on failure) for the
# screen to show a text, or with "!" first, to stop showing it.
wait_for() {
    local gone=0 text="$1"
    if [[ "$text" == "!"* ]]; then gone=1; text="${text:1}"; fi
    for _ in $(seq 300); do
        if screen | grep -qF -- "$text"; then
            ((gone)) || { settle; return 0; }
        else
            ((gone)) && { settle; return 0; }
        fi
        sleep 0.1
    done
    echo "timed out waiting for: $1"
    screen
    return 1
}
# Sends a key and waits for what it shows.
press() {
    tm send-keys -t b "$1"
    wait_for "$2" || exit 1
}
# The program's exit status, once the pane has noted it.
exit_status() {
    for _ in $(seq 300); do
        [[ -s "$work/after" ]] && break
        sleep 0.1
    done
    cat "$work/status" 2>/dev/null
}

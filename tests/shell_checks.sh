# Shared by the end-to-end shell tests: `check NAME EXPECTED ACTUAL` counts a
# pass or names the failure with a diff (of bytes, through od -c, when
# CHECK_BYTES=1: names with odd bytes show), `status CMD...` prints a
# command's exit status, `finish` prints the counts and fails on any failure.
fails=0
passes=0

check() {  # name expected actual
    if [[ "$2" == "$3" ]]; then
        passes=$((passes + 1))
        return
    fi
    fails=$((fails + 1))
    echo "FAIL: $1"
    if [[ "${CHECK_BYTES:-0}" == 1 ]]; then
        diff <(printf '%s' "$2" | od -c) <(printf '%s' "$3" | od -c) | head -20
    else
        diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | head -20
    fi
}

status() { "$@" >/dev/null 2>&1; echo $?; }

finish() {
    echo "$passes passed, $fails failed"
    [[ $fails -eq 0 ]]
}

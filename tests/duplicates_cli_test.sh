#!/usr/bin/env bash
# End-to-end checks of tolvane-scan --duplicates: the pipe format against
# jdupes' groups on the same tree (where jdupes is installed), -0, the
# terminal's list, --min-size, --unit, exclusions, the status of a file that
# cannot be read, and the usage errors.
set -uo pipefail
scan="$1"
CHECK_BYTES=1
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
work="$(mktemp -d)"
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT

root="$work/t"
mkdir -p "$root/orig" "$root/copy" "$root/near" "$root/odd" "$root/empty" "$root/big"
head -c 20000 /dev/urandom > "$root/orig/a"
cp "$root/orig/a" "$root/copy/renamed"
head -c 9000 /dev/urandom > "$root/near/n1"
cp "$root/near/n1" "$root/near/n2"
printf 'x' | dd of="$root/near/n2" bs=1 seek=8999 conv=notrunc status=none
head -c 100 /dev/urandom > "$root/odd/plain"
cp "$root/odd/plain" "$root/odd/$(printf 'line\nfeed \001 name')"
: > "$root/empty/e1"
: > "$root/empty/e2"
head -c 3000000 /dev/urandom > "$root/big/b1"
cp "$root/big/b1" "$root/big/b2"

# Groups of NUL-ended paths as sorted lines of sorted, escaped paths, so two
# finders' orders compare.
groups() {
    python3 -c '
import sys
data = sys.stdin.buffer.read()
groups = [g for g in data.split(b"\0\0") if g]
print("\n".join(sorted(" | ".join(sorted(repr(p) for p in g.split(b"\0") if p)) for g in groups)))'
}

check "usage: --verify alone" 2 "$(status "$scan" --verify "$root")"
check "usage: bad --min-size" 2 "$(status "$scan" --duplicates --min-size 1Q "$root")"
check "from a scan: status 1" 1 "$(status "$scan" --duplicates --from "$work/none.json")"
check "from a scan: says why" 1 "$("$scan" --duplicates --from x.json 2>&1 | grep -c 'does not hold')"

# The pipe: a path a line, an empty line after each group; -0: NUL and NUL.
out="$("$scan" --duplicates "$root"; echo .)"
expected="$(printf '%s\n' "$root/big/b1" "$root/big/b2" "" "$root/orig/a" "$root/copy/renamed" "" \
    "$root/odd/plain" "$root/odd/$(printf 'line\nfeed \001 name')" "" .)"
# Within a group the walk's order: compare the groups, then the layout.
check "pipe groups" "$(printf '%s' "$expected" | head -c -2 | tr '\n' '\0' | groups)" \
    "$(printf '%s' "$out" | head -c -2 | tr '\n' '\0' | groups)"
check "pipe: 3 empty lines" 3 "$(printf '%s' "$out" | grep -c '^$')"
check "pipe: status" 0 "$(status "$scan" --duplicates "$root")"
mine="$("$scan" --duplicates -0 "$root" | groups)"
check "-0 ends every group with a second NUL" 3 \
    "$("$scan" --duplicates --null "$root" | python3 -c 'import sys; print(sys.stdin.buffer.read().count(b"\0\0"))')"
if command -v jdupes >/dev/null; then
    check "the same groups as jdupes" "$(jdupes -r -0 -q "$root" | groups)" "$mine"
else
    echo "jdupes is not installed: its groups are not compared"
fi

# A hard link is the same file: listed once, never a pair with itself.
ln "$root/orig/a" "$root/orig/a-link"
check "a hard link adds no member" "$mine" "$("$scan" --duplicates -0 "$root" | groups)"
rm "$root/orig/a-link"

check "--min-size" "'$root/big/b1' | '$root/big/b2'" \
    "$("$scan" --duplicates -0 --min-size 1M "$root" | groups | sed "s/b'/'/g")"
check "--exclude" 2 "$("$scan" --duplicates -0 --exclude big "$root" | groups | grep -c '')"
check "--verify, same groups" "$mine" "$("$scan" --duplicates --verify -0 "$root" | groups)"

# Directories to a pipe only when asked, before the file groups they hold.
mkdir -p "$root/tree/sub" "$root/backup/other"
head -c 5000 /dev/urandom > "$root/tree/sub/f"
cp "$root/tree/sub/f" "$root/backup/other/g"
# The outer pair says the inner one; a directory holding only a copy is one.
check "--duplicates-dirs" "$root/backup
$root/tree" "$("$scan" --duplicates --duplicates-dirs "$root" | grep -E '/(tree|backup|other|sub|f|g)$' | sort)"
check "without --duplicates-dirs no directory" 0 \
    "$("$scan" --duplicates "$root" | grep -c -E '(backup|tree)$')"

# A terminal: sizes, counts, names shown safely, the total.
if command -v script >/dev/null; then
    term="$(script -qec "$scan --duplicates $root 2>/dev/null" /dev/null | tr -d '\r')"
    check "terminal: directories first" "19.5 KiB reclaimable: 2 directories of 19.5 KiB each" \
        "$(printf '%s\n' "$term" | head -n 1)"
    check "terminal: total" "4 groups, 2.88 MiB reclaimable" "$(printf '%s\n' "$term" | tail -n 1)"
    check "terminal: line feed shown as its picture" 1 "$(printf '%s\n' "$term" | grep -c 'line␊feed ␁ name')"
    term="$(script -qec "$scan --duplicates --unit KB $root 2>/dev/null" /dev/null | tr -d '\r')"
    check "terminal: --unit" "4 groups, 2954 KB reclaimable" "$(printf '%s\n' "$term" | tail -n 1)"
fi

# A file that cannot be read: named on standard error, status 3 (for an
# ordinary user; root reads anything).
if [[ $(id -u) -ne 0 ]]; then
    chmod 0 "$root/big/b2"
    check "unreadable: status 3" 3 "$(status "$scan" --duplicates "$root")"
    check "unreadable: named" 1 "$("$scan" --duplicates "$root" 2>&1 >/dev/null | grep -c "cannot read file '$root/big/b2'")"
    chmod 644 "$root/big/b2"
elif command -v setpriv >/dev/null; then
    chmod 755 "$work"
    chmod 0 "$root/big/b2"
    as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
    check "unreadable: status 3" 3 "$(status as_nobody "$scan" --duplicates "$root")"
    check "unreadable: named" 1 \
        "$(as_nobody "$scan" --duplicates "$root" 2>&1 >/dev/null | grep -c "cannot read file '$root/big/b2': Permission denied")"
    chmod 644 "$root/big/b2"
fi

finish

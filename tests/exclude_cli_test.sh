#!/usr/bin/env bash
# tolvane-scan's --exclude, --exclude-from and --exclude-caches end to end:
# what the summary, the outputs and the export say, the export read back by
# Debian's ncdu and by --from, and the usage errors.
set -uo pipefail
scan="$1"
source "$(dirname "${BASH_SOURCE[0]}")/shell_checks.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

r="$work/r"
mkdir -p "$r/sub/build" "$r/cache" "$r/fake-cache"
head -c 1000 /dev/zero >"$r/keep.c"
head -c 500 /dev/zero >"$r/a.o"
head -c 700 /dev/zero >"$r/sub/b.o"
head -c 2000 /dev/zero >"$r/sub/build/x"
printf 'Signature: 8a477f597d28d172789f06886806bc55\n' >"$r/cache/CACHEDIR.TAG"
head -c 3000 /dev/zero >"$r/cache/big"
printf 'Signature: something else\n' >"$r/fake-cache/CACHEDIR.TAG"
printf '# build products\n*.o\n\nbuild\n' >"$work/patterns"

total() { "$scan" --csv /dev/stdout "$@" "$r" | tail -n 1 | tr -d '\r'; }
check "nothing left out" "\"$r\",7270" "$(total)"
check "a name pattern, at any depth" "\"$r\",6070" "$(total --exclude '*.o')"
check "a directory with all below it" "\"$r\",5270" "$(total --exclude build)"
check "a path below ROOT" "\"$r\",5270" "$(total --exclude sub/build)"
check "a path that names nothing" "\"$r\",7270" "$(total --exclude build/sub)"
# An absolute path below ROOT names that path, as du's users type it.
check "an absolute path below ROOT" "\"$r\",5270" "$(total --exclude "$r/sub/build")"
check "an absolute path, --exclude=" "\"$r\",5270" "$(total --exclude="$r/sub/build/")"
check "an absolute path outside ROOT" "\"$r\",7270" "$(total --exclude "$work/elsewhere/sub")"
check "cache directories" "\"$r\",4226" "$(total --exclude-caches)"
check "a pattern file, comments and blank lines skipped" "$(total --exclude '*.o' --exclude build)" \
    "$(total --exclude-from "$work/patterns")"

summary="$("$scan" --summary --exclude-from "$work/patterns" --exclude-caches "$r")"
check "the summary counts what was left out" "4 entries left out by the exclusions." \
    "$(tail -n 1 <<<"$summary")"
check "and counts none of it" "Total number of files: 2" "$(grep 'files' <<<"$summary" | tr -s ' ')"
check "nothing left out: three lines" 3 "$("$scan" --summary "$r" | wc -l)"
# A pattern that left nothing out is named: a typing error must not pass
# for an empty directory.
summary="$("$scan" --summary --exclude '*.o' --exclude '*.nothing' --exclude "$work/other" "$r")"
check "patterns that matched nothing" "$(printf '%s\n' "--exclude *.nothing matched nothing" "--exclude $work/other matched nothing")" \
    "$(grep 'matched nothing' <<<"$summary")"
check "and what was left out" "2 entries left out by the exclusions." "$(grep 'left out' <<<"$summary")"

# The export marks what was left out as ncdu does; ncdu reads it and writes
# the same back; --from counts none of it.
"$scan" --exclude-from "$work/patterns" --exclude-caches --export "$work/ours.json" "$r" >/dev/null
check "excluded entries in the export" \
    "$(printf '%s\n' a.o b.o build cache)" \
    "$(grep -o '{"name":"[^"]*","excluded":"pattern"}' "$work/ours.json" | cut -d'"' -f4 | sort)"
ncdu -f "$work/ours.json" -o "$work/again.json" 2>"$work/ncdu.err"
check "ncdu reads the export" 0 "$?"
# (ncdu keeps the times only in its extended mode.)
check "ncdu writes the same back" "$(tail -n +2 "$work/ours.json" | sed 's/,"mtime":[0-9]*//')" \
    "$(tail -n +2 "$work/again.json")"
check "--from counts what was left out as nothing" \
    "$(total --exclude-from "$work/patterns" --exclude-caches)" \
    "$("$scan" --from "$work/ours.json" --csv /dev/stdout | tail -n 1 | tr -d '\r')"

check "--exclude-from a missing file" 2 "$(status "$scan" --exclude-from "$work/none" "$r")"
# A pattern file is read with bounds: what is no text of patterns is refused
# as an error (status 1) naming the line; a byte-order mark is left out; "."
# parts name what they would without, ".." is refused.
printf 'x\0y\n' >"$work/nul"
head -c 5000 /dev/zero | tr '\0' x >"$work/long"
printf '\xef\xbb\xbf*.o\nbuild\n' >"$work/bom"
printf './sub/build\nsub/./b.o\n' >"$work/dots"
printf 'ok\n../up\n' >"$work/dotdot"
check "--exclude-from /dev/zero: status" 1 "$(status "$scan" --exclude-from /dev/zero "$r")"
check "--exclude-from /dev/zero: message" \
    "tolvane-scan: /dev/zero: line 1: a NUL byte: this is a binary file, not a file of patterns" \
    "$("$scan" --exclude-from /dev/zero "$r" 2>&1)"
check "--exclude-from a NUL byte" 1 "$(status "$scan" --exclude-from "$work/nul" "$r")"
check "--exclude-from a long line" \
    "tolvane-scan: $work/long: line 1: longer than 4,096 bytes: not a pattern" \
    "$("$scan" --exclude-from "$work/long" "$r" 2>&1)"
check "--exclude-from with a byte-order mark" "$(total --exclude '*.o' --exclude build)" \
    "$(total --exclude-from "$work/bom")"
check "--exclude-from with . parts" "\"$r\",4570" "$(total --exclude-from "$work/dots")"
check "--exclude ./sub/build" "\"$r\",5270" "$(total --exclude ./sub/build)"
check "--exclude-from with a .. part" \
    "tolvane-scan: $work/dotdot: line 2: \"../up\" matches nothing: no path below ROOT goes through \"..\"" \
    "$("$scan" --exclude-from "$work/dotdot" "$r" 2>&1)"
check "--exclude with a .. part" 2 "$(status "$scan" --exclude ../up "$r")"
check "--exclude without a pattern" 2 "$(status "$scan" --exclude)"
check "--exclude with --from" 2 "$(status "$scan" --exclude x --from "$work/ours.json")"
finish

#!/usr/bin/env bash
# The bash completion of tolvane-scan and tolvane, driven as bash drives it:
# COMP_WORDS and COMP_CWORD set, the completion function called, COMPREPLY
# read. It completes options (read from the program's --help), an option's
# words, files and directories where they go and nothing where a number goes.
# The zsh and fish files are checked for syntax where those shells are.
# Usage: tests/completion_test.sh TOLVANE-SCAN [TOLVANE]
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tests/shell_checks.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The programs as a user's PATH finds them, by their names.
mkdir "$work/bin"
ln -s "$(realpath "$1")" "$work/bin/tolvane-scan"
if [[ -n "${2:-}" ]]; then ln -s "$(realpath "$2")" "$work/bin/tolvane"; fi
PATH="$work/bin:$PATH"
source "$here/data/completions/tolvane.bash"

cd "$work"
mkdir -p "tree/alpha" "tree/a dir with spaces" "tree/beta"
touch "tree/afile" "tree/a file.csv"

# complete WORD... : what completing the last word offers, sorted, one a line.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    # The function the completion file registered for this program.
    local registered
    registered="$(complete -p "$1" 2>/dev/null)" || { echo "no completion for $1"; return; }
    registered="${registered#complete -F }"
    "${registered%% *}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

check "an option" "--export" "$(complete_words tolvane-scan --exp)"
check "options sharing a start" "$(printf '%s\n' --unit --unsorted --until)" "$(complete_words tolvane-scan --un)"
check "an option's words" "$(printf '%s\n' B KB MB)" "$(complete_words tolvane-scan --unit "")"
check "an option's word by its start" "KB" "$(complete_words tolvane-scan --unit K)"
check "ROOT: directories, not files" "$(printf '%s\n' "tree/a dir with spaces" tree/alpha)" \
    "$(complete_words tolvane-scan tree/a)"
check "ROOT after an option" "tree/beta" "$(complete_words tolvane-scan --tree tree/b)"
check "--trend's PATH: directories" "tree/beta" "$(complete_words tolvane-scan --trend tree/b)"
check "a file argument: files and directories" \
    "$(printf '%s\n' "tree/a dir with spaces" "tree/a file.csv" tree/afile tree/alpha)" \
    "$(complete_words tolvane-scan --csv tree/a)"
check "a number: nothing" "" "$(complete_words tolvane-scan --threads "")"
check "a pattern: nothing" "" "$(complete_words tolvane-scan --exclude "")"
check "options from the help's option lines only" \
    "$(printf '%s\n' --exclude --exclude-caches --exclude-from)" "$(complete_words tolvane-scan --exc)"
check "a file of patterns" "tree/afile" "$(complete_words tolvane-scan --exclude-from tree/af)"
check "--diff's second file" "tree/a file.csv" "$(complete_words tolvane-scan --diff old.csv "tree/a f")"
check "after a one-argument option's value: a ROOT" "tree/beta" \
    "$(complete_words tolvane-scan --csv x.csv tree/b)"
check "--null" "--null" "$(complete_words tolvane-scan --nu)"
check "an unknown option: the next word is a ROOT" "tree/beta" "$(complete_words tolvane-scan --nonsense tree/b)"
if [[ -n "${2:-}" ]]; then
    check "the window's options" "--version" "$(complete_words tolvane --vers)"
    check "the window's DIR" "tree/beta" "$(complete_words tolvane tree/b)"
fi

if command -v zsh >/dev/null; then
    check "zsh file parses" 0 "$(status zsh -n "$here/data/completions/_tolvane")"
fi
if command -v fish >/dev/null; then
    check "fish file parses" 0 "$(status fish -n "$here/data/completions/tolvane.fish")"
fi
finish

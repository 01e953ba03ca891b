# bash completion for tolvane-scan and tolvane                -*- shell-script -*-
#
# Installed once for each program, under its name, where bash-completion looks
# (completions/tolvane-scan, completions/tolvane). The options and what each
# takes are read from the program's own --help, so the completion knows
# exactly the options of the program installed: an option's argument written
# A|B|C completes to those words, DIR, ROOT or PATH to directories, FILE (or a name
# with a dot, FILE.json, OLD.csv) to files, anything else (N, WxH, PATTERN) to
# nothing. A word that is no option's argument completes to directories, the
# ROOT or DIR the programs walk.

# Prints "OPTION ARGUMENT [SECOND]" for each option --help describes, on a
# line of its own that starts with two spaces and the option (ARGUMENT empty
# for an option that takes none; deeper indented lines are descriptions). An
# option of two arguments (--diff OLD.csv NEW.csv) stands alone on its line.
_tolvane_options() {
    command "$1" --help 2>/dev/null |
        sed -nE -e 's/^  (--[a-z0-9][a-z0-9-]*) ([^ ]+) ([^ ]+)$/\1 \2 \3/p;t' \
            -e 's/^  (--[a-z0-9][a-z0-9-]*)([ =]([^ ]+))?( .*)?$/\1 \3/p'
}

_tolvane() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev="" program=${COMP_WORDS[0]}
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    local options
    options=$(_tolvane_options "$program")
    # The argument the word stands for: the first after an option, or the
    # second after an option that takes two.
    local argument="" owner="$prev" field=1
    if [[ $prev != --* ]] && ((COMP_CWORD > 1)); then
        owner=${COMP_WORDS[COMP_CWORD - 2]}
        field=2
    fi
    if [[ $owner == --* ]]; then
        argument=$(while read -r option takes second; do
            if [[ $option == "$owner" ]]; then
                if ((field == 1)); then printf '%s\n' "$takes"; else printf '%s\n' "$second"; fi
            fi
        done <<<"$options")
    fi
    if [[ -n $argument ]]; then
        case $argument in
        "") ;;
        *"|"*)
            mapfile -t COMPREPLY < <(compgen -W "${argument//|/ }" -- "$cur")
            return 0
            ;;
        DIR* | ROOT* | PATH*)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return 0
            ;;
        *FILE* | *.*)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0
            ;;
        *) return 0 ;;
        esac
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(cut -d ' ' -f 1 <<<"$options")" -- "$cur")
        return 0
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}

complete -F _tolvane tolvane-scan tolvane

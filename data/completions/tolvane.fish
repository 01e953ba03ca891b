# fish completion for tolvane-scan and tolvane, installed once for each
# program, under its name, in vendor_completions.d. The options and what each
# takes are read from the program's own --help when the completion loads: an
# argument written A|B|C completes to those words, DIR, ROOT or PATH to directories,
# FILE (or a name with a dot) to files, anything else to nothing; a word that
# is no option's argument completes to directories.

set -l program (string replace -r '\.fish$' '' -- (basename (status filename)))
complete -c $program -f -a '(__fish_complete_directories (commandline -ct))'
command -q $program; or exit 0
for line in (command $program --help 2>/dev/null)
    set -l found (string replace -rf '^  --([a-z0-9][a-z0-9-]*)(?:[ =]([^ ]+))?(?: .*)?$' '$1 $2' -- $line)
    or continue
    set -l parts (string split -m 1 ' ' -- $found)
    set -l option $parts[1]
    set -l argument $parts[2]
    switch "$argument"
        case ''
            complete -c $program -l $option
        case '*|*'
            complete -c $program -l $option -x -a (string join ' ' -- (string split '|' -- $argument))
        case 'DIR*' 'ROOT*' 'PATH*'
            complete -c $program -l $option -x -a '(__fish_complete_directories (commandline -ct))'
        case '*FILE*' '*.*'
            complete -c $program -l $option -r -F
        case '*'
            complete -c $program -l $option -x
    end
end

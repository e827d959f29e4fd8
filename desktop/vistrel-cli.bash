# bash completion for vistrel-cli

_vistrel_cli()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    case $prev in
        -o|--background-image|--default-image|--map-json|--settings)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --copy-to)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        --page)
            COMPREPLY=($(compgen -W 'classic gallery' -- "$cur"))
            return
            ;;
        --captions)
            COMPREPLY=($(compgen -W 'name name+date' -- "$cur"))
            return
            ;;
        --paper)
            COMPREPLY=($(compgen -W 'a4 letter a3' -- "$cur"))
            return
            ;;
        --width|--cols|--space|--sides|--header|--header-font|--header-size|--background|\
        --quality|--resize|--popup|--folder-text|--extensions|--jobs|--memory|--per-sheet|--dpi)
            return # a value of the user's own
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-o --width --cols --space --sides --header --header-font --header-size
            --background --background-image --quality --no-numbers --keep-orientation
            --default-image --copy-to --resize --popup --folder-text --extensions --subs
            --no-map --page --captions --per-sheet --paper --dpi --map-json --jobs --memory --quiet
            -q --settings --help -h --version' -- "$cur"))
        return
    fi

    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
} &&
    complete -F _vistrel_cli vistrel-cli

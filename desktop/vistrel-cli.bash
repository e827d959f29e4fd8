# bash completion for vistrel-cli

# The word as the command will receive it: quotes and backslashes removed, nothing expanded, so
# that "my\ ph" and '"my ph' both find "my photo.jpg".
_vistrel_cli_dequote()
{
    local word=$1 out='' quote='' c i
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == "'" ]]; then
            [[ $c == "'" ]] && quote= || out+=$c
        elif [[ $c == "\\" ]]; then
            i=$((i + 1))
            out+=${word:i:1}
        elif [[ $c == "'" && -z $quote ]] || [[ $c == '"' ]]; then
            [[ $quote == '"' ]] && quote= || quote=$c
        else
            out+=$c
        fi
    done
    printf '%s' "$out"
}

_vistrel_cli()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    # Names are taken one a line, so a name with blanks stays one word; with "-o filenames"
    # readline quotes it again as it inserts it.
    local name
    name=$(_vistrel_cli_dequote "$cur")

    case $prev in
        -o|--background-image|--default-image|--map-json|--settings)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$name")
            return
            ;;
        --copy-to|--tree|--cache|--root)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$name")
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
            COMPREPLY=($(compgen -W 'a4 letter a3 a5 legal tabloid' -- "$cur"))
            return
            ;;
        --pdf-layout)
            COMPREPLY=($(compgen -W 'paper sheet' -- "$cur"))
            return
            ;;
        --sort)
            COMPREPLY=($(compgen -W 'given name date mtime size' -- "$cur"))
            return
            ;;
        --fit)
            COMPREPLY=($(compgen -W 'fit fill' -- "$cur"))
            return
            ;;
        --numbers-style)
            COMPREPLY=($(compgen -W 'plain outline' -- "$cur"))
            return
            ;;
        --min-rating)
            COMPREPLY=($(compgen -W '0 1 2 3 4 5' -- "$cur"))
            return
            ;;
        --label)
            COMPREPLY=($(compgen -W 'Red Yellow Green Blue Purple' -- "$cur"))
            return
            ;;
        --width|--cols|--space|--sides|--header|--header-font|--header-size|--background|\
        --quality|--resize|--popup|--folder-text|--extensions|--jobs|--memory|--per-sheet|--dpi|\
        --caption|--keyword|--cache-size|--shard|--frames|--pick|--grid|--margins|--caption-size)
            return # a value of the user's own
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-o --width --cols --space --sides --header --header-font --header-size
            --background --background-image --quality --no-numbers --keep-orientation
            --default-image --strict --copy-to --resize --popup --folder-text --extensions --subs
            --tree --shard --index-only --frames --accurate --no-map --page --hidpi --captions --caption
            --numbers-style --fit --draft --no-video-badge --sort --reverse --min-rating
            --label --keyword --per-sheet --paper --dpi --pdf-layout --landscape --grid --margins
            --caption-size --map-json --jobs --memory --cache
            --no-cache --cache-size --quiet -q --settings --verify --root --json --pick --force --help -h
            --version' -- "$cur"))
        return
    fi

    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$name")
} &&
    complete -F _vistrel_cli vistrel-cli

# bash completion for mirabend
_mirabend() {
  local cur prev
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  case "$prev" in
    --element) COMPREPLY=($(compgen -W "paragraphs sentences lines pages" -- "$cur")); return ;;
    --answer) COMPREPLY=($(compgen -W "yes no" -- "$cur")); return ;;
    --at|--select|--jobs|--pipe|--author|--since|--until) COMPREPLY=(); return ;;
    --kind) COMPREPLY=($(compgen -W "insertion deletion format move comment" -- "$cur")); return ;;
    -o|--output)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -X '!*.@(docx|pdf|odt)' -- "$cur") $(compgen -d -- "$cur")); return ;;
  esac
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "--element --one-per-revision --from-cursor --at --select --answer --print
      -o --output --no-open --jobs --pipe --list --json --csv --full --comments --author --since --until --kind
      --batch -v --verbose -h --help --version" -- "$cur"))
    return
  fi
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -f -X '!*.@(docx|docm|dotx|dotm|odt|fodt|doc|rtf)' -- "$cur") $(compgen -d -- "$cur"))
}
complete -F _mirabend mirabend

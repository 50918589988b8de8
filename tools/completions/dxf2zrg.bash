# bash completion for dxf2zrg, zrg and dxf_zrg: options, DXF or ZRG files
# (in either case) and directories. Installed once under each program's name.

# Completes the current word as a directory or a file with the extension,
# given as a case-insensitive glob such as [dD][xX][fF].
_dxf2zrg_paths() {
  local cur=$1 ext=$2
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  if [[ -n $ext ]]; then
    COMPREPLY+=($(compgen -f -X "!*.$ext" -- "$cur") $(compgen -d -- "$cur"))
  else
    COMPREPLY+=($(compgen -d -- "$cur"))
  fi
}

# The words before the current one that are no options (and no option values).
_dxf2zrg_operands() {
  local i n=0 skip=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    if ((skip)); then
      skip=0
    elif [[ ${COMP_WORDS[i]} == @(-j|--jobs|--max-records) ]]; then
      skip=1
    elif [[ ${COMP_WORDS[i]} != -* ]]; then
      n=$((n + 1))
    fi
  done
  echo "$n"
}

_dxf2zrg() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  case $prev in
    -j | --jobs)
      COMPREPLY=($(compgen -W "$(seq 1 "$(nproc 2>/dev/null || echo 4)")" -- "$cur"))
      return
      ;;
    --max-records)
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "-h --help -q --quiet --stop-on-error -j --jobs --max-records
                             --version" -- "$cur"))
    return
  fi
  case $(_dxf2zrg_operands) in
    0) _dxf2zrg_paths "$cur" '[dD][xX][fF]' ;;
    1) _dxf2zrg_paths "$cur" '[zZ][rR][gG]' ;;
  esac
}

_zrg() {
  local cur=${COMP_WORDS[COMP_CWORD]} command="" i
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == @(dump|check) ]] && command=${COMP_WORDS[i]} && break
  done
  case $command in
    "")
      COMPREPLY=($(compgen -W "dump check -h --help --version" -- "$cur"))
      ;;
    dump)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--json -h --help" -- "$cur"))
      else
        _dxf2zrg_paths "$cur" '[zZ][rR][gG]'
      fi
      ;;
    check)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-h --help" -- "$cur"))
      else
        _dxf2zrg_paths "$cur" '[zZ][rR][gG]'
      fi
      ;;
  esac
}

_dxf_zrg() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "-h --help --version" -- "$cur"))
  elif (($(_dxf2zrg_operands) == 0)); then
    _dxf2zrg_paths "$cur" '[dD][xX][fF]'
  fi
}

complete -F _dxf2zrg dxf2zrg
complete -F _zrg zrg
complete -F _dxf_zrg dxf_zrg

# bash completion for ombrix-update                                    -*- shell-script -*-
# The options of the program, then each command's own; the program's options may also stand
# after the command. Keep them as --help lists them: tests/packaging/completions_test.sh
# fails when they differ.

_ombrix_update() {
  local cur prev words cword split
  _init_completion -s || return

  local global_options="-h --help --version --simulate --sim-scenario --sim-count -v --verbose --trace --replay --no-keep-trace"
  local -A command_options=(
    [list]="--json --manifest"
    [info]="--json"
    [check]="--json --device --all --manifest"
    [flash]="-y --yes -q --quiet --wait --device --all --json --watch --count --log --manifest"
  )
  # Options followed by a value of their own.
  local valued="--sim-scenario|--sim-count|--trace|--replay|--wait|--device|--manifest|--count|--log"

  case $prev in
    --sim-scenario)
      mapfile -t COMPREPLY < <(compgen -W "ready absent late old-version never-back no-answer stray-report refused-piece arrivals" -- "$cur")
      return
      ;;
    --sim-count | --wait | --count) return ;;  # numbers
    --log | --trace | --replay)
      _filedir
      return
      ;;
    --manifest)
      _filedir json
      return
      ;;
    --device)
      # Locations as list shows them, or a node.
      mapfile -t COMPREPLY < <(compgen -f -X '!/dev/hidraw*' -- "${cur:-/dev/hidraw}")
      return
      ;;
  esac
  $split && return

  # The command is the first word that is neither an option nor an option's value.
  local command="" i
  for ((i = 1; i < cword; i++)); do
    if [[ ${words[i]} == @($valued) ]]; then
      ((i++))
    elif [[ ${words[i]} != -* ]]; then
      command=${words[i]}
      break
    fi
  done

  if [[ $cur == -* ]]; then
    local options=$global_options
    [[ -n $command ]] && options+=" ${command_options[$command]-}"
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
  elif [[ -z $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${!command_options[*]}" -- "$cur")
  elif [[ $command != list ]]; then
    _filedir dat  # the firmware image
  fi
} &&
  complete -F _ombrix_update ombrix-update

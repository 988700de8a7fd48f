# bash completion for ombrix-make-image                                -*- shell-script -*-
# Keep the options as --help lists them: tests/packaging/completions_test.sh fails when they
# differ.

_ombrix_make_image() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    -o | --output | --add)
      _filedir dat
      return
      ;;
    --manifest)
      _filedir json
      return
      ;;
    --image-version | --beta | --size | --product-id | --notes) return ;;  # values of their own
  esac
  $split && return

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "-h --help --version -o --output --image-version --beta --size --product-id --manifest --notes --add" -- "$cur")
  fi
} &&
  complete -F _ombrix_make_image ombrix-make-image

# bash completion for ombrix-make-image                                -*- shell-script -*-
# Keep the options as --help lists them: tests/packaging/completions_test.sh fails when they
# differ.

_ombrix_make_image() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    -o | --output)
      _filedir dat
      return
      ;;
    --image-version | --beta | --size | --product-id) return ;;  # values of their own
  esac
  $split && return

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "-h --help --version -o --output --image-version --beta --size --product-id" -- "$cur")
  fi
} &&
  complete -F _ombrix_make_image ombrix-make-image

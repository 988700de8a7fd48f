#!/usr/bin/env bash
# The shell completions, loaded into bash, fish and zsh as a user's shell loads them, against
# the programs' --help: after the program they offer exactly its commands and its options,
# after a command exactly the program's options and that command's own, and --sim-scenario's
# names. A new option in --help that a completion lacks fails here.
# Usage: completions_test.sh OMBRIX_UPDATE OMBRIX_MAKE_IMAGE COMPLETIONS_DIR
set -euo pipefail
absolute() { (cd "$(dirname "$1")" && echo "$PWD/$(basename "$1")"); }
update=$(absolute "$1") make_image=$(absolute "$2") dir=$(absolute "$3")
source "$(dirname "$0")/help_lib.sh"
need_programs bash fish zsh
[ -f /usr/share/bash-completion/bash_completion ] ||
  { echo "FAIL bash-completion is not installed (scripts/packages/packaging.txt)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { "$@" || failures=$((failures + 1)); }

# bash_complete FILE LINE: what bash offers for LINE (the cursor at its end), sorted.
bash_complete() {
  (cd "$work" && bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    read -r -a COMP_WORDS <<<"$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$2 COMP_POINT=${#2}
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$1" "$2") | sed '/^$/d' | sort -u
}

# fish_complete FILE LINE: what fish offers, sorted.
fish_complete() {
  (cd "$work" && fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$1" "$2") | cut -f1 | sort -u
}

# zsh_offers FILE WORD...: the option specs and commands that the zsh completion function hands
# to _arguments and _describe when the words typed so far are WORD... ; _arguments is replaced
# by a stand-in that reports its specs and moves the function on to its argument state, as
# the real one does once a command has been typed.
zsh_offers() {
  zsh -f -c '
    file=$1; shift
    words=("$@")
    _arguments() {
      print -rl -- "${@:#-C}"
      [[ -n ${words[2]-} ]] && state=argument line=(${words[2]}) || state=command
      return 1
    }
    _describe() { print -rl -- ${(P)${@[-1]}} }
    _files() { }
    source $file' zsh "$@"
}

# zsh_options SPECS: the option names in _arguments specs ("(-y --yes)-y[...]" gives -y).
zsh_options() { sed -n -E 's/^(\([^)]*\))?\*?(-[-A-Za-z0-9]*[A-Za-z0-9]).*/\2/p' | sort -u; }
zsh_commands() { sed -n -E 's/^([a-z][-a-z]*):.*/\1/p' | sort -u; }

options_only() { grep -E '^-' | sort -u || true; }

update_options=$(help_options "$update")
commands=$(help_commands "$update")
scenarios=$(english_help "$update" | sed -n 's/.*simulated controller does: //p' | tr -d ',' | tr ' ' '\n' | sort -u)
make_image_options=$(help_options "$make_image")

# bash
b=$dir/ombrix-update.bash
check same_set "bash: ombrix-update" "--help" "$commands" "bash's offer" "$(bash_complete "$b" "ombrix-update ")"
check same_set "bash: ombrix-update -" "--help" "$update_options" "bash's offer" "$(bash_complete "$b" "ombrix-update -")"
check same_set "bash: --sim-scenario" "--help" "$scenarios" "bash's offer" \
  "$(bash_complete "$b" "ombrix-update --simulate --sim-scenario ")"
check same_set "bash: a scenario is no command" "--help" "$commands" "bash's offer" \
  "$(bash_complete "$b" "ombrix-update --simulate --sim-scenario late ")"
for command in $commands; do
  want=$(printf '%s\n' "$update_options" "$(help_options "$update" "$command")" | sort -u)
  check same_set "bash: ombrix-update $command -" "--help" "$want" "bash's offer" \
    "$(bash_complete "$b" "ombrix-update --simulate $command -")"
done
mkdir "$work/firmware"
touch "$work/new.dat" "$work/notes.txt"
check same_set "bash: the image" "the folder's images and folders" "$(printf '%s\n' firmware new.dat)" \
  "bash's offer" "$(bash_complete "$b" "ombrix-update flash ")"
check same_set "bash: ombrix-make-image -" "--help" "$make_image_options" "bash's offer" \
  "$(bash_complete "$dir/ombrix-make-image.bash" "ombrix-make-image -")"

# fish
f=$dir/ombrix-update.fish
check same_set "fish: ombrix-update" "--help" "$commands" "fish's offer" "$(fish_complete "$f" "ombrix-update ")"
check same_set "fish: ombrix-update -" "--help" "$update_options" "fish's offer" \
  "$(fish_complete "$f" "ombrix-update -" | options_only)"
check same_set "fish: --sim-scenario" "--help" "$scenarios" "fish's offer" \
  "$(fish_complete "$f" "ombrix-update --simulate --sim-scenario ")"
for command in $commands; do
  want=$(printf '%s\n' "$update_options" "$(help_options "$update" "$command")" | sort -u)
  check same_set "fish: ombrix-update $command -" "--help" "$want" "fish's offer" \
    "$(fish_complete "$f" "ombrix-update --simulate $command -" | options_only)"
done
check same_set "fish: ombrix-make-image -" "--help" "$make_image_options" "fish's offer" \
  "$(fish_complete "$dir/ombrix-make-image.fish" "ombrix-make-image -" | options_only)"

# zsh
z=$dir/_ombrix-update
for file in "$z" "$dir/_ombrix-make-image"; do
  zsh -n "$file" || { echo "FAIL zsh cannot read $file" >&2; failures=$((failures + 1)); }
done
check same_set "zsh: ombrix-update" "--help" "$commands" "zsh's offer" \
  "$(zsh_offers "$z" ombrix-update | zsh_commands)"
check same_set "zsh: ombrix-update -" "--help" "$update_options" "zsh's offer" \
  "$(zsh_offers "$z" ombrix-update | zsh_options)"
for command in $commands; do
  want=$(printf '%s\n' "$update_options" "$(help_options "$update" "$command")" | sort -u)
  # The stand-in reports both calls: the program's options, then the command's with them.
  check same_set "zsh: ombrix-update $command -" "--help" "$want" "zsh's offer" \
    "$(zsh_offers "$z" ombrix-update "$command" | zsh_options)"
done
check same_set "zsh: ombrix-make-image -" "--help" "$make_image_options" "zsh's offer" \
  "$(zsh_offers "$dir/_ombrix-make-image" ombrix-make-image | zsh_options)"

[ "$failures" -eq 0 ] && echo "completions: bash, fish and zsh offer what --help lists"
exit "$failures"

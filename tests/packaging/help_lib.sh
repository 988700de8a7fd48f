# shellcheck shell=bash
# What a program's --help lists, read the way its man page and completions must follow it.
# Sourced by the tests of this folder. CLI11 writes sections headed "Options:",
# "Subcommands:" and "Exit codes:", with entries indented by two spaces; longer entries
# continue on lines indented further, which are not entries.

# help_section TITLE: the first word of every entry of that section of the help on stdin.
help_section() {
  awk -v title="$1:" '
    /^[^ ]/ { inside = ($0 == title); next }
    inside && /^  [^ ]/ { print $1 }'
}

# english_help PROGRAM [COMMAND]: its --help in English whatever the caller's locale (the
# headings read below are the English ones).
english_help() {
  LC_ALL=C LANGUAGE= "$@" --help
}

# help_options PROGRAM [COMMAND]: the options of the program (or of its command), one a line:
# "-y" and "--yes" for "-y,--yes". Sorted.
help_options() {
  english_help "$@" | help_section Options | tr ',' '\n' | sort -u
}

# help_commands PROGRAM: its commands, sorted.
help_commands() {
  english_help "$1" | help_section Subcommands | sort -u
}

# help_exit_codes PROGRAM: the exit codes its help documents, sorted.
help_exit_codes() {
  english_help "$1" | help_section "Exit codes" | sort -u
}

# same_set WHAT LEFT_NAME LEFT RIGHT_NAME RIGHT: compares two sorted lists (one item a line);
# prints what only one side has and returns 1 when they differ.
same_set() {
  local what=$1 left_name=$2 left=$3 right_name=$4 right=$5 status=0 item
  while IFS= read -r item; do
    [ -n "$item" ] || continue
    echo "FAIL $what: '$item' is in $left_name but not in $right_name" >&2
    status=1
  done < <(comm -23 <(printf '%s\n' "$left") <(printf '%s\n' "$right"))
  while IFS= read -r item; do
    [ -n "$item" ] || continue
    echo "FAIL $what: '$item' is in $right_name but not in $left_name" >&2
    status=1
  done < <(comm -13 <(printf '%s\n' "$left") <(printf '%s\n' "$right"))
  return "$status"
}

# need_programs NAME...: fails the test, saying what to install, when one is missing.
need_programs() {
  local name
  for name in "$@"; do
    command -v "$name" >/dev/null || { echo "FAIL $name is not installed (scripts/packages/packaging.txt)" >&2; exit 1; }
  done
}

#!/usr/bin/env bash
# The man pages against the programs' --help: every option --help lists has an entry in the
# man page, in the right place (a global option under OPTIONS, a command's own option under
# that command), and the man page lists no option the program does not have; the same for
# the commands and the exit codes. The pages must also format without warnings.
# Usage: man_pages_test.sh OMBRIX_UPDATE OMBRIX_MAKE_IMAGE MAN_DIR
set -euo pipefail
update=$1 make_image=$2 man_dir=$3
source "$(dirname "$0")/help_lib.sh"
need_programs groff
failures=0
check() { "$@" || failures=$((failures + 1)); }

# man_entries PAGE SECTION [SUBSECTION]: the first word of every .TP entry's tag in that
# section (and subsection), with roff's escapes taken out; "--yes" for ".BR \-y ", " \-\-yes".
man_entries() {
  awk -v sh="$2" -v ss="${3:-}" '
    { gsub(/\\-/, "-"); gsub(/\\f[BIRP]/, ""); gsub(/"/, "") }
    /^\.SH / { section = substr($0, 5); subsection = ""; next }
    /^\.SS / { subsection = $2; next }
    /^\.TP/ { tag = 1; next }
    tag {
      tag = 0
      if (section != sh || subsection != ss) next
      for (i = 2; i <= NF; i++) if ($i ~ /^(-|[0-9])/) print $i
    }' "$1" | tr -d ',' | sort -u
}

# man_subsections PAGE SECTION: the .SS titles of that section.
man_subsections() {
  awk -v sh="$2" '/^\.SH / { section = substr($0, 5) } /^\.SS / && section == sh { print $2 }' "$1" | sort -u
}

page=$man_dir/ombrix-update.1
check same_set "ombrix-update options" "--help" "$(help_options "$update")" \
  "OPTIONS of ombrix-update(1)" "$(man_entries "$page" OPTIONS)"
commands=$(help_commands "$update")
check same_set "ombrix-update commands" "--help" "$commands" \
  "COMMANDS of ombrix-update(1)" "$(man_subsections "$page" COMMANDS)"
for command in $commands; do
  # --help is every command's, and the man page says so once, under OPTIONS.
  check same_set "ombrix-update $command options" "'$command --help'" \
    "$(help_options "$update" "$command" | grep -vx -e -h -e --help)" \
    "COMMANDS/$command of ombrix-update(1)" "$(man_entries "$page" COMMANDS "$command")"
done
check same_set "ombrix-update exit codes" "--help" "$(help_exit_codes "$update")" \
  "EXIT STATUS of ombrix-update(1)" "$(man_entries "$page" "EXIT STATUS")"

check same_set "ombrix-make-image options" "--help" "$(help_options "$make_image")" \
  "OPTIONS of ombrix-make-image(1)" "$(man_entries "$man_dir/ombrix-make-image.1" OPTIONS)"

# The Chinese page in step with the English one: the same options under the same commands, the
# same commands and exit codes, its sections under their Chinese titles.
chinese=$man_dir/zh_CN/ombrix-update.1
english=$man_dir/ombrix-update.1
check same_set "ombrix-update options" "ombrix-update(1)" "$(man_entries "$english" OPTIONS)" \
  "zh_CN/ombrix-update(1)" "$(man_entries "$chinese" 选项)"
check same_set "ombrix-update commands" "ombrix-update(1)" "$(man_subsections "$english" COMMANDS)" \
  "zh_CN/ombrix-update(1)" "$(man_subsections "$chinese" 命令)"
for command in $commands; do
  check same_set "ombrix-update $command options" "ombrix-update(1)" "$(man_entries "$english" COMMANDS "$command")" \
    "zh_CN/ombrix-update(1)" "$(man_entries "$chinese" 命令 "$command")"
done
check same_set "ombrix-update exit codes" "ombrix-update(1)" "$(man_entries "$english" "EXIT STATUS")" \
  "zh_CN/ombrix-update(1)" "$(man_entries "$chinese" 退出状态)"
check same_set "ombrix-update sections" "ombrix-update(1)" "$(grep -c '^\.SH ' "$english")" \
  "zh_CN/ombrix-update(1)" "$(grep -c '^\.SH ' "$chinese")"

for page in "$man_dir"/*.1 "$man_dir"/*/*.1; do
  warnings=$(preconv "$page" | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAIL $page does not format cleanly:" >&2
    echo "$warnings" >&2
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ] && echo "man pages: they list exactly what --help lists"
exit "$failures"

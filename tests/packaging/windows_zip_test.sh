#!/usr/bin/env bash
# The Windows zip: update.exe (the i686 release, stripped, its resources and the version
# resource among them the same bytes as the build's), ombrix-update.exe (i686, a console
# program, stripped) and README.txt in Windows' form, in both languages, quoting the dialog's
# own texts word for word and naming both programs.
# Usage: windows_zip_test.sh PACKAGE.zip BUILT_UPDATE_EXE PROJECT_SOURCE_DIR
set -euo pipefail
zip=$1 built=$2 project=$3
source "$(dirname "$0")/help_lib.sh"
need_programs unzip file i686-w64-mingw32-objdump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }

same_set "zip contents" "the expected list" "$(printf '%s\n' README.txt ombrix-update.exe update.exe)" \
  "the zip" "$(unzip -Z1 "$zip" | sort)" || failures=$((failures + 1))
unzip -q "$zip" -d "$work"
exe=$work/update.exe

kind=$(file -b "$exe")
[[ $kind == "PE32 executable (GUI) Intel 80386"*"(stripped to external PDB)"* ]] || fail "update.exe is '$kind'"
objdump=i686-w64-mingw32-objdump
if "$objdump" -h "$exe" | grep -q '\.debug_'; then fail "update.exe still has debug sections"; fi
[ "$(stat -c %s "$exe")" -lt "$(stat -c %s "$built")" ] || fail "update.exe is no smaller than the build's"
resources() { "$objdump" -s -j .rsrc "$1" | tail -n +4; }
[ -n "$(resources "$exe")" ] || fail "update.exe has no resources"
[ "$(resources "$exe")" = "$(resources "$built")" ] || fail "stripping changed update.exe's resources"
# The version resource is there: its key, in UTF-16.
LC_ALL=C grep -qaP 'V\x00S\x00_\x00V\x00E\x00R\x00S\x00I\x00O\x00N\x00_\x00I\x00N\x00F\x00O' "$exe" ||
  fail "update.exe has no version resource"

cli=$work/ombrix-update.exe
kind=$(file -b "$cli")
[[ $kind == "PE32 executable (console) Intel 80386"*"(stripped to external PDB)"* ]] || fail "ombrix-update.exe is '$kind'"
if "$objdump" -h "$cli" | grep -q '\.debug_'; then fail "ombrix-update.exe still has debug sections"; fi

text=$work/README.txt
[ "$(head -c 3 "$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt does not begin with a UTF-8 byte order mark"
[ "$(grep -c $'\r$' "$text")" -eq "$(wc -l <"$text")" ] || fail "README.txt has lines that do not end in CR LF"
if grep -q '@VERSION@' "$text"; then fail "README.txt still has @VERSION@"; fi
# The dialog's texts it quotes, as the dialog has them (in Chinese sentences, in Chinese quotes).
for quoted in "USB Update" "Firmware update failure, please handle work in BOOT mode" \
              "USB 升级" "固件更新失败,请将手柄工作在 BOOT 模式"; do
  grep -qF "\"$quoted\"" "$text" || grep -qF "“$quoted”" "$text" || fail "README.txt does not quote \"$quoted\""
  grep -qF "\"$quoted" "$project/src/texts/localized_texts.cpp" || grep -qF "\\\"$quoted\\\"" "$project/src/texts/localized_texts.cpp" ||
    fail "\"$quoted\" is no text of the dialog"
done

for program in update.exe ombrix-update.exe "ombrix-update.exe --help"; do
  [ "$(grep -cF "$program" "$text")" -ge 2 ] || fail "README.txt does not name $program in both languages"
done

[ "$failures" -eq 0 ] && echo "windows zip: $(basename "$zip") holds the stripped release and its text"
exit "$failures"

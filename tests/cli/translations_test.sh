#!/bin/bash
# Every text ombrix-update and ombrix-make-image can print has its translation, in the style
# of docs/translation.md: the texts marked in the sources are extracted now, as they are, and
# each catalog of po/LINGUAS must translate every one (none missing, empty or fuzzy); the
# template in po/ must hold them all; and no sentence may reach the console without passing
# through the catalog.
# Usage: translations_test.sh SOURCE_ROOT OMBRIX_UPDATE OMBRIX_MAKE_IMAGE
set -uo pipefail
root=$1
program=$2
make_image=$3
source "$root/scripts/lib/messages.sh"
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

extract_messages "$root" "$work/extracted.pot" || exit 1
count=$(grep -c '^msgid ' "$work/extracted.pot")
[ "$count" -gt 50 ] || fail "only $count texts extracted from src/cli: is the marking (_, _n, N_) still read?"

languages=()
while IFS= read -r language; do
  [[ -z $language || $language == \#* ]] || languages+=("$language")
done <"$root/po/LINGUAS"
[ ${#languages[@]} -gt 0 ] || fail "po/LINGUAS names no language"

for language in "${languages[@]}"; do
  # msgcmp counts an untranslated (empty) or fuzzy entry as missing.
  msgcmp "$root/po/$language.po" "$work/extracted.pot" 2>"$work/missing.txt" ||
    fail "po/$language.po does not translate every text (scripts/update-translations, then translate):
$(cat "$work/missing.txt")"
  msgfmt --check -o /dev/null "$root/po/$language.po" 2>"$work/format.txt" || fail "po/$language.po: $(cat "$work/format.txt")"
done

msgcmp --use-untranslated "$root/po/ombrix-update.pot" "$work/extracted.pot" 2>"$work/template.txt" ||
  fail "po/ombrix-update.pot is behind the sources (run scripts/update-translations):
$(cat "$work/template.txt")"

# A literal handed straight to the console or a message box is a text no catalog can reach.
if grep -rnE '\b(Out|Err|Skip|ShowMessageBox)\("' "$root/src/cli" >"$work/raw.txt"; then
  fail "texts printed without _():
$(cat "$work/raw.txt")"
fi

# The Chinese we own follows docs/translation.md: full-width punctuation, 升级 and not 更新, no
# space before %, KiB/s, Ctrl+, and no English sentence inside a Chinese one. The checker must
# find each fault of its fixture (and let the quotation of the dialog pass) to be trusted.
style=$root/tests/cli/chinese_style.py
python3 "$style" "$root/tests/cli/chinese_style_faults.po" "$root/tests/cli/chinese_style_faults.help" >"$work/faults.txt"
for rule in 'half-width punctuation' '更新 where' 'a space before %' 'KiB/秒 where' 'Ctrl- where' 'an English sentence' \
  'an English word' 'an English placeholder' 'padded by bytes' '映像 or 镜像' '记录 for a trace' '日志记录 where' \
  'a space between two Chinese' 'a space beside full-width'; do
  grep -qF "$rule" "$work/faults.txt" || fail "the Chinese style check no longer finds: $rule"
done
grep -qF '.help: half-width punctuation' "$work/faults.txt" || fail "the Chinese style check no longer finds a help's half-width colon"
if grep -qF 'BOOT 模式”' "$work/faults.txt"; then fail "the Chinese style check refuses a quotation of the dialog"; fi
shopt -s nullglob
python3 "$style" "$root"/po/*.po "$root/web/page_texts.js" "$root/packaging/windows/README.txt" \
  "$root"/src/manifest/refusal_texts.cpp "$root"/src/update/outcome_meanings.cpp "$root"/src/update/failure_words.cpp \
  "$root"/docs/man/*/*.1 >"$work/style.txt" 2>&1 ||
  fail "Chinese that breaks docs/translation.md:
$(cat "$work/style.txt")"

# The help as a Chinese run prints it, the library's layout included: the same rules, and its
# columns aligned by display width.
for command in "" list info check flash; do
  LC_ALL=zh_CN.UTF-8 "$program" $command --help >"$work/help${command:+-$command}.help" 2>&1 ||
    fail "ombrix-update $command --help failed"
done
LC_ALL=zh_CN.UTF-8 "$make_image" --help >"$work/help-make-image.help" 2>&1 || fail "ombrix-make-image --help failed"
# A positional is shown by the reader's word for it (升级文件), without the library's word for
# its type after it.
if grep -nE '^  [^- ][^ ]* (文本|整数|非负整数)( |$)' "$work"/*.help >"$work/typed.txt"; then
  fail "a positional shown with the library's type word:
$(cat "$work/typed.txt")"
fi
python3 "$style" "$work"/*.help >"$work/help-style.txt" 2>&1 ||
  fail "the Chinese help breaks docs/translation.md:
$(cat "$work/help-style.txt")"

[ "$failed" -eq 0 ] && echo "every one of $count texts translated in: ${languages[*]}"
exit "$failed"

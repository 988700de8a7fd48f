# extract_messages ROOT OUTPUT: the texts of ombrix-update marked for translation (_(), _n(),
# N_()) in every C++ file under ROOT/src/cli, as a gettext template. The files are found at
# run time, so a new or moved file is extracted without a list to keep.
extract_messages() {
  local root=$1 output=$2
  local files=()
  mapfile -d '' files < <(cd "$root" && find src/cli -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
  [ ${#files[@]} -gt 0 ] || { echo "no sources under $root/src/cli" >&2; return 1; }
  (cd "$root" && xgettext --language=C++ --from-code=UTF-8 --keyword --keyword=_ --keyword=_n:1,2 --keyword=N_ \
    --add-comments=TRANSLATORS: --package-name=ombrix-update --msgid-bugs-address=ombrix-update \
    --add-location=file --sort-by-file -o "$output" "${files[@]}")
}

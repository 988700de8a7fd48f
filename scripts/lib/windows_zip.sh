# shellcheck shell=bash
# build_windows_zip TREE OUT: builds the i686 release update.exe and ombrix-update.exe in TREE
# (the win32 preset) and zips them, stripped of their symbols (update.exe's resources, the
# version resource among them, stay as they are), with packaging/windows/README.txt in Windows' form (UTF-8 with a byte order
# mark, CR LF). The files carry the time of the last commit, so the same source gives the
# same zip. Replaces any Windows zip in OUT; prints the zip's path last.
build_windows_zip() {
  local tree=$1 out=$2
  cmake --preset win32 -B "$tree" >/dev/null
  cmake --build "$tree" --target update ombrix-update -j "$(nproc)"
  local exe cli version stage zip stamp
  exe=$tree/src/ui/update.exe
  cli=$tree/src/cli/ombrix-update.exe
  [ -f "$exe" ] || { echo "no update.exe in $tree/src/ui" >&2; return 1; }
  [ -f "$cli" ] || { echo "no ombrix-update.exe in $tree/src/cli" >&2; return 1; }
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")
  stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)

  stage=$(mktemp -d)
  i686-w64-mingw32-strip --strip-all -o "$stage/update.exe" "$exe"
  i686-w64-mingw32-strip --strip-all -o "$stage/ombrix-update.exe" "$cli"
  { printf '\xef\xbb\xbf'; sed -e "s/@VERSION@/$version/" -e 's/$/\r/' packaging/windows/README.txt; } >"$stage/README.txt"
  touch -d "@$stamp" "$stage/update.exe" "$stage/ombrix-update.exe" "$stage/README.txt"

  zip=$out/ombrix-update-$version-windows-i686.zip
  rm -f "$out"/*-windows-i686.zip
  (cd "$stage" && TZ=UTC zip -q -X "$zip" update.exe ombrix-update.exe README.txt)
  rm -rf "$stage"
  echo "$zip"
}

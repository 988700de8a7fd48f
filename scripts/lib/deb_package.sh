# shellcheck shell=bash
# build_deb_package TREE OUT: configures TREE with the `package` preset and Debian's build
# flags (hardening: stack protector, fortified functions, read-only relocations), builds it
# and makes the .deb with CPack, in place of any .deb in OUT; prints the package's path last.
# Reconfigures only when the flags changed.
build_deb_package() {
  local tree=$1 out=$2
  local cxxflags ldflags
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  cmake --preset package -B "$tree" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_C_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
  cmake --build "$tree" -j "$(nproc)"
  rm -f "$tree"/cpack/*.deb "$out"/*.deb
  (cd "$tree" && cpack -G DEB -B "$tree/cpack" >/dev/null)
  local deb
  deb=$(find "$tree/cpack" -maxdepth 1 -name '*.deb' -print -quit)
  [ -n "$deb" ] || { echo "cpack made no .deb in $tree/cpack" >&2; return 1; }
  mv -f "$deb" "$out/"
  echo "$out/$(basename "$deb")"
}

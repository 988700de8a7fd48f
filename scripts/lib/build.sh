# configure_and_build PRESET: one configure per preset (kept between runs), then an
# incremental build.
configure_and_build() {
  local preset=$1
  if [ ! -f "build/$preset/CMakeCache.txt" ]; then
    cmake --preset "$preset" >/dev/null
  fi
  cmake --build --preset "$preset" -j "$(nproc)"
}

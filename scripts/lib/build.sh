# configure_and_build PRESET: configures with the preset every time (on an existing tree that
# takes a second or two, and a changed preset or CMake file reaches the tree), then an
# incremental build. The presets turn -Werror on.
configure_and_build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
}

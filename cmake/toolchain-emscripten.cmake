# The page's build: Debian's emscripten (package emscripten, scripts/packages/web.txt).
set(OMBRIX_EMSCRIPTEN_TOOLCHAIN /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${OMBRIX_EMSCRIPTEN_TOOLCHAIN})
  message(FATAL_ERROR "emscripten is missing: install Debian's emscripten package (scripts/web does)")
endif()
include(${OMBRIX_EMSCRIPTEN_TOOLCHAIN})

# Debian's emcc runs its JavaScript tools on node, which must find Debian's node modules
# (acorn and friends) also when node is not Debian's own build.
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

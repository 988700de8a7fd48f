# Warnings, sanitizers and launcher settings shared by every target of the project.

option(OMBRIX_BUILD_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(OMBRIX_BUILD_BENCH "Build the benchmarks (needs Google Benchmark)" OFF)
set(OMBRIX_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, 'address,undefined' or 'thread'")
# Off by default: another compiler or a newer version may warn where ours does not, and a user
# building the program should not be stopped by that. Every preset turns it on.
option(OMBRIX_WERROR "Treat compiler warnings as errors" OFF)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Every target of ours links this: -Wall -Wextra and friends, -Werror with OMBRIX_WERROR.
add_library(ombrix_warnings INTERFACE)
target_compile_options(ombrix_warnings INTERFACE -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
if(OMBRIX_WERROR)
  target_compile_options(ombrix_warnings INTERFACE -Werror)
endif()

if(OMBRIX_SANITIZE)
  add_compile_options(-fsanitize=${OMBRIX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${OMBRIX_SANITIZE})
endif()

if(WIN32)
  # One self-contained executable: no libgcc/libstdc++/winpthread DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()

# ombrix_add_library(name SOURCES...): a static library of ours with the project's warnings
# and src/ as its include root (so includes read "device/chid.h").
function(ombrix_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ombrix_warnings)
endfunction()

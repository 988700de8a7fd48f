# Run at build time (cmake -P): writes OUTPUT, a C++ file defining the source revision this
# build is made from, and rewrites it only when the revision changed, so that an unchanged
# checkout relinks nothing.
#
#   SOURCE_DIR  the project's source folder
#   OUTPUT      the .cpp file to write
#   TEMPLATE    its template (@OMBRIX_SOURCE_REVISION@)
#   OVERRIDE    optional: a revision given by whoever builds (a distribution's own build)
#
# The revision is, in this order: OVERRIDE; the commit of SOURCE_DIR's own git checkout
# (twelve hex digits, "-dirty" when tracked files differ from it); the commit that `git
# archive` wrote into packaging/source-revision when the source came as an archive; else
# "unknown". A source folder that merely lies inside some other git checkout is not one.
cmake_minimum_required(VERSION 3.25)

function(ombrix_git_revision source_dir out_var)
  set(${out_var} "" PARENT_SCOPE)
  find_program(GIT_PROGRAM git)
  if(NOT GIT_PROGRAM)
    return()
  endif()
  execute_process(COMMAND ${GIT_PROGRAM} -C ${source_dir} rev-parse --show-toplevel
                  RESULT_VARIABLE status OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0)
    return()
  endif()
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${source_dir}" source)
  if(NOT top STREQUAL source)
    return()
  endif()
  execute_process(COMMAND ${GIT_PROGRAM} -C ${source_dir} rev-parse --short=12 HEAD
                  RESULT_VARIABLE status OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0)
    return()
  endif()
  # --no-optional-locks: a build must never hold the index lock that the developer's own git
  # commands are about to take.
  execute_process(COMMAND ${GIT_PROGRAM} --no-optional-locks -C ${source_dir} diff --quiet HEAD --
                  RESULT_VARIABLE dirty OUTPUT_QUIET ERROR_QUIET)
  if(NOT dirty EQUAL 0)
    string(APPEND revision "-dirty")
  endif()
  set(${out_var} "${revision}" PARENT_SCOPE)
endfunction()

set(revision "${OVERRIDE}")
if(revision STREQUAL "")
  ombrix_git_revision("${SOURCE_DIR}" revision)
endif()
if(revision STREQUAL "" AND EXISTS "${SOURCE_DIR}/packaging/source-revision")
  file(STRINGS "${SOURCE_DIR}/packaging/source-revision" archived LIMIT_COUNT 1 REGEX "^[0-9a-f]+$")
  set(revision "${archived}")
endif()
if(revision STREQUAL "")
  set(revision "unknown")
endif()
if(NOT revision MATCHES "^[0-9A-Za-z._+-]+$")
  message(FATAL_ERROR "source revision '${revision}': only letters, digits and . _ + - are allowed")
endif()
set(OMBRIX_SOURCE_REVISION "${revision}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)

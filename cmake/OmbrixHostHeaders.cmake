# ombrix_host_headers(TARGET FOLDER): an imported target for a header-only library that Debian
# installs as /usr/include/FOLDER, for the cross toolchains (emscripten, mingw-w64). Their
# builds must not see all of /usr/include: the host's C library headers would stand in for
# their own. So the target's include path is a folder of the build tree that holds nothing but
# a link to Debian's folder.
function(ombrix_host_headers target folder)
  if(TARGET ${target})
    return()
  endif()
  find_path(OMBRIX_HOST_HEADERS_${folder} ${folder} PATHS /usr/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(include_dir ${CMAKE_BINARY_DIR}/host_headers/${folder})
  file(MAKE_DIRECTORY ${include_dir})
  file(CREATE_LINK ${OMBRIX_HOST_HEADERS_${folder}}/${folder} ${include_dir}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${include_dir})
endfunction()

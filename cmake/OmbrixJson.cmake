# nlohmann-json (Debian's nlohmann-json3-dev, header-only): the one JSON library of
# ombrix-update and of the page. Gives the target nlohmann_json::nlohmann_json in the folder
# that includes this file.
#
# Emscripten's toolchain searches its own sysroot only, and all of /usr/include on the page's
# include path would bring the host's C library headers in. So the page sees a folder of its
# own in the build tree that holds nothing but a link to Debian's nlohmann folder.
if(NOT EMSCRIPTEN)
  find_package(nlohmann_json 3 CONFIG REQUIRED)
elseif(NOT TARGET nlohmann_json::nlohmann_json)
  find_path(OMBRIX_NLOHMANN_JSON_ROOT nlohmann/json.hpp PATHS /usr/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(include_dir ${CMAKE_BINARY_DIR}/nlohmann_json_include)
  file(MAKE_DIRECTORY ${include_dir})
  file(CREATE_LINK ${OMBRIX_NLOHMANN_JSON_ROOT}/nlohmann ${include_dir}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${include_dir})
endif()

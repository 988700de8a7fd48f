# nlohmann-json (Debian's nlohmann-json3-dev, header-only): the one JSON library of
# ombrix-update and of the page. Gives the target nlohmann_json::nlohmann_json in the folder
# that includes this file. The cross builds (the page, Windows) see Debian's folder alone.
if(NOT EMSCRIPTEN AND NOT WIN32)
  find_package(nlohmann_json 3 CONFIG REQUIRED)
else()
  include(OmbrixHostHeaders)
  ombrix_host_headers(nlohmann_json::nlohmann_json nlohmann)
endif()

# build_web: builds the page's module with the web preset and puts the page into one folder,
# build/web/site (printed as WEB_SITE), that any static HTTPS host can serve as it is.
# Needs the packages of scripts/packages/web.txt.
build_web() {
  local build=build/web
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset web >/dev/null
  fi
  cmake --build --preset web -j "$(nproc)"
  WEB_SITE=$PWD/$build/site
  rm -rf "$WEB_SITE"
  mkdir -p "$WEB_SITE"
  cp web/*.html web/*.css web/*.js "$WEB_SITE/"
  cp "$build/src/web/ombrix.js" "$build/src/web/ombrix.wasm" "$WEB_SITE/"
  cp src/ui/res/update.ico "$WEB_SITE/favicon.ico"
}

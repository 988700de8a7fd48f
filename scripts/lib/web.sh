# build_web: builds the page's module with the web preset and puts the page into one folder,
# <build root>/web/site (set as WEB_SITE), that any static HTTPS host can serve as it is.
# Needs the packages of scripts/packages/web.txt.
#
# OMBRIX_BUILD_ROOT: where the build tree goes (default: build/ of the checkout).
build_web() {
  local root=${OMBRIX_BUILD_ROOT:-$PWD/build}
  local build=$root/web
  # Configured every time, as the other builds are: a changed preset or CMake file reaches it.
  cmake --preset web -B "$build" >/dev/null
  cmake --build "$build" --target ombrix -j "$(nproc)"
  WEB_SITE=$build/site
  rm -rf "$WEB_SITE"
  mkdir -p "$WEB_SITE"
  cp web/*.html web/*.css web/*.js "$WEB_SITE/"
  cp "$build/src/web/ombrix.js" "$build/src/web/ombrix.wasm" "$WEB_SITE/"
  cp src/ui/res/update.ico "$WEB_SITE/favicon.ico"
}

# install_web_test_tools: puppeteer-core from the npm registry, as package-lock.json pins it;
# it downloads no browser (the tests drive Debian's chromium). Skipped when node_modules was
# installed from the same lock file already.
install_web_test_tools() {
  local stamp=tests/web/node_modules/.installed-from-package-lock.json
  if cmp -s tests/web/package-lock.json "$stamp"; then
    return 0
  fi
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
  cp tests/web/package-lock.json "$stamp"
}

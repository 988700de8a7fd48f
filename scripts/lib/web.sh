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

# build_web_test_site: the page as build_web makes it, and beside it in a folder of its own,
# <build root>/web/test-site (set as WEB_TEST_SITE), the module that the tests' stand-in for
# navigator.hid drives (ombrix_test_device.js + .wasm). The page's own folder never holds it.
build_web_test_site() {
  build_web
  local build=${OMBRIX_BUILD_ROOT:-$PWD/build}/web
  cmake --build "$build" --target ombrix_test_device -j "$(nproc)"
  WEB_TEST_SITE=$build/test-site
  rm -rf "$WEB_TEST_SITE"
  cp -r "$WEB_SITE" "$WEB_TEST_SITE"
  cp "$build/src/web/ombrix_test_device.js" "$build/src/web/ombrix_test_device.wasm" "$WEB_TEST_SITE/"
  add_sample_manifest "$WEB_TEST_SITE"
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

# add_sample_manifest SITE: a firmware manifest beside the page for ?manifest=sample/manifest.json,
# SITE/sample/manifest.json naming the sample image SITE/sample/fw-2.31.dat (the firmware the
# simulated controller of ?simulate does not have yet), both written by ombrix-make-image of
# the demo build. Not part of the page a maker publishes: scripts/web and the tests add it.
add_sample_manifest() {
  local site=$1
  local build=${OMBRIX_BUILD_ROOT:-$PWD/build}/demo
  cmake --preset demo -B "$build" >/dev/null
  cmake --build "$build" --target ombrix-make-image -j "$(nproc)" >/dev/null
  rm -rf "$site/sample"
  mkdir -p "$site/sample"
  "$build/src/cli/ombrix-make-image" -o "$site/sample/fw-2.31.dat" --manifest "$site/sample/manifest.json" \
    --notes "Sample firmware 2.31: three blocks differ from the simulated controller's 2.30." >/dev/null
}

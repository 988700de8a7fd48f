#!/usr/bin/env bash
# The page's tests: builds the page with the tests' own module beside it and ombrix-update,
# installs the test tools and runs every tests/web/*_test.mjs in Debian's chromium, headless.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/packages.sh
source scripts/lib/web.sh

ensure_package_lists native web
build_web_test_site
install_web_test_tools
# ombrix-update of the demo build (configured by build_web_test_site), which reads the page's
# reports back.
demo_build=${OMBRIX_BUILD_ROOT:-$PWD/build}/demo
cmake --build "$demo_build" --target ombrix-update -j "$(nproc)" >/dev/null
tests=(tests/web/*_test.mjs)
OMBRIX_UPDATE=$demo_build/src/cli/ombrix-update OMBRIX_WEB_SITE=$WEB_TEST_SITE node --test --test-concurrency=1 --test-reporter=tap "${tests[@]}"

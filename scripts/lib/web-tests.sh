#!/usr/bin/env bash
# The page's tests: builds the page, installs the test tools and runs every
# tests/web/*_test.mjs in Debian's chromium, headless.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/packages.sh
source scripts/lib/web.sh

ensure_package_lists native web
build_web
install_web_test_tools
tests=(tests/web/*_test.mjs)
OMBRIX_WEB_SITE=$WEB_SITE node --test --test-concurrency=1 --test-reporter=tap "${tests[@]}"

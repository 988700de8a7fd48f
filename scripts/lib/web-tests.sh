#!/usr/bin/env bash
# The page's tests: builds the page (build/web/site), installs puppeteer-core with npm ci (it
# downloads no browser: the tests drive Debian's chromium) and runs every tests/web/*_test.mjs
# in chromium, headless.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/packages.sh
source scripts/lib/web.sh

# shellcheck disable=SC2046
ensure_packages $(package_list web)
build_web
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
tests=(tests/web/*_test.mjs)
OMBRIX_WEB_SITE=$WEB_SITE PUPPETEER_SKIP_DOWNLOAD=1 node --test --test-concurrency=1 --test-reporter=spec "${tests[@]}"

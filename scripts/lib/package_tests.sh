#!/usr/bin/env bash
# Makes both packages (scripts/package) and checks them: the Debian package installed into a
# temporary root, lintian's review of it, and the Windows zip.
# OMBRIX_BUILD_ROOT: where the build trees and packages go (default: build/ of the checkout).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=${OMBRIX_BUILD_ROOT:-$PWD/build}

source scripts/lib/packages.sh
ensure_packages locales
ensure_locale zh_CN.UTF-8  # the installed program is run in Chinese too

scripts/package deb windows
packages=$root/packages
tests/packaging/deb_package_test.sh "$(find "$packages" -maxdepth 1 -name '*.deb' -print -quit)"
tests/packaging/windows_zip_test.sh "$(find "$packages" -maxdepth 1 -name '*-windows-i686.zip' -print -quit)" \
  "$root/win32/src/ui/update.exe" "$PWD"

#!/usr/bin/env bash
# The Linux program on the real kernel USB stack (tests/usb-stack/run.sh): one QEMU guest boot
# carries every check, run against the native preset's programs, which the native stage of
# scripts/test has built, and the page, built here as scripts/lib/web.sh builds it (the web
# stage after this one finds it built). Fails when the guest cannot boot or a check fails;
# never skips.
#
# OMBRIX_BUILD_ROOT: where the build trees are (default: build/ of the checkout); the guest's
# kernel and the run's files go to its usb-stack/.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/packages.sh
source scripts/lib/web.sh
root=${OMBRIX_BUILD_ROOT:-$PWD/build}

ensure_package_lists web usb-stack
build_web
install_web_test_tools
tests/usb-stack/run.sh "$root/native"

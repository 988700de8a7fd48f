#!/usr/bin/env bash
# The Linux program on the real kernel USB stack (tests/usb-stack/run.sh): one QEMU guest boot
# carries every check, run against the native preset's programs, which the native stage of
# scripts/test has built. Fails when the guest cannot boot or a check fails; never skips.
#
# OMBRIX_BUILD_ROOT: where the build trees are (default: build/ of the checkout); the guest's
# kernel and the run's files go to its usb-stack/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=${OMBRIX_BUILD_ROOT:-$PWD/build}
tests/usb-stack/run.sh "$root/native"

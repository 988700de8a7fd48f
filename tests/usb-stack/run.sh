#!/usr/bin/env bash
# run.sh BUILD_DIR: the real-stack test. Boots a QEMU guest once, with Debian's kernel and this
# machine's root shared read-only, and runs there every check of guest_checks.sh against the
# native build in BUILD_DIR (ombrix-update, ombrix-make-image, the responder); then replays
# on this machine the traces updates recorded in the guest. Installs what it needs. Fails, and
# says why, when anything is missing, when the guest does not boot or does not finish, and
# when a check fails; it never skips.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
source "$repo/scripts/lib/packages.sh"
ensure_package_lists usb-stack

# The whole guest run, boot to power-off, within this bound (a loaded 2-core machine takes
# well under half of it).
guest_bound=${OMBRIX_USB_STACK_BOUND:-1500}
# OMBRIX_USB_STACK_ONLY="check_deaf ...": only these checks of guest_checks.sh, while working
# on one; such a run says that it was partial. scripts/test runs them all.
only=${OMBRIX_USB_STACK_ONLY:-}
web_site=${OMBRIX_BUILD_ROOT:-$repo/build}/web/site
state=${OMBRIX_BUILD_ROOT:-$repo/build}/usb-stack
work=$state/run
for program in src/cli/ombrix-update src/cli/ombrix-make-image tests/usb-stack/ombrix-gadget-boot-loader; do
  [ -x "$build/$program" ] || { echo "usb-stack: $build/$program is not built" >&2; exit 1; }
done
# The page of the chromium check (only on request, see guest_checks.sh), and the tools that
# drive chromium: scripts/lib/web.sh's build_web and install_web_test_tools make them.
if [[ " $only " == *" check_page "* ]]; then
  ensure_package_lists web
  for needed in "$web_site/index.html" "$web_site/ombrix.wasm" "$repo/tests/web/node_modules/puppeteer-core"; do
    [ -e "$needed" ] || { echo "usb-stack: $needed is missing (build_web and install_web_test_tools of scripts/lib/web.sh)" >&2; exit 1; }
  done
fi
tree=$("$here/fetch_kernel.sh" "$state/kernel")
version=$(basename "$tree")
# The guest mounts the kernel's modules here; the shared root is read-only, so the folder must
# exist on this machine (empty: nothing is installed into it).
[ -d /usr/lib/modules ] || mkdir -p /usr/lib/modules

rm -rf "$work"
mkdir -p "$work"
"$here/make_initramfs.sh" "$tree" "$work/initramfs.gz"
{
  printf 'export REPO=%q BUILD=%q WORK=/tmp/work ONLY=%q WEB_SITE=%q\n' "$repo" "$build" "$only" "$web_site"
  printf 'exec /bin/bash "$REPO/tests/usb-stack/guest.sh"\n'
} >"$work/start.sh"

# -virtfs takes a comma as a separator: a path's own commas are doubled.
share() { printf 'local,path=%s,mount_tag=%s,security_model=none%s' "${1//,/,,}" "$2" "$3"; }
echo "usb-stack: booting Debian's kernel $version (TCG), at most ${guest_bound} s"
started=$SECONDS
status=0
timeout --kill-after=10 "$guest_bound" qemu-system-x86_64 -accel tcg,thread=multi -cpu max -M q35 -smp 2 -m 1024 \
  -display none -serial stdio -no-reboot -nodefaults -monitor none \
  -kernel "$tree/boot/vmlinuz-$version" -initrd "$work/initramfs.gz" -append "console=ttyS0 quiet panic=-1" \
  -virtfs "$(share / hostroot ,readonly=on,multidevs=remap)" \
  -virtfs "$(share "$tree/lib/modules" modules ,readonly=on)" \
  -virtfs "$(share "$work" work "")" </dev/null 2>"$work/qemu.err" | sed -u 's/\r$//' >"$work/console.log" || status=$?
echo "usb-stack: the guest ran $((SECONDS - started)) s"

if [ ! -f "$work/done" ]; then
  echo "usb-stack: FAIL: the guest did not finish its checks (qemu exit $status; 124: killed after ${guest_bound} s)" >&2
  cat "$work/qemu.err" >&2
  echo "--- the guest's console, its end:" >&2
  tail -n 40 "$work/console.log" >&2
  exit 1
fi
failed=0
[ "$(cat "$work/done")" = complete ] || { echo "usb-stack: FAIL: the guest stopped early: $(cat "$work/done")" >&2; failed=1; }
grep -E '^(ok|note|time) ' "$work/results" | sed 's/^/usb-stack: /' || true
if grep -q '^FAIL ' "$work/results"; then
  grep '^FAIL ' "$work/results" | sed 's/^/usb-stack: /' >&2
  failed=1
fi
[ "$(grep -c '^ok ' "$work/results")" -gt 0 ] || { echo "usb-stack: FAIL: no check passed" >&2; failed=1; }

# The trace of an update on the real stack replays here, against no controller at all.
for trace in flash-few fault-no-answer; do
  if [ -n "$only" ] && [ ! -f "$work/$trace.jsonl" ]; then
    continue
  elif [ ! -f "$work/$trace.jsonl" ]; then
    echo "usb-stack: FAIL replay-$trace: the guest wrote no trace" >&2
    failed=1
  elif (cd "$work" && "$build/src/cli/ombrix-update" --replay "$trace.jsonl" flash --yes few.dat >replay.out 2>&1); then
    echo "usb-stack: ok replay-$trace"
  else
    echo "usb-stack: FAIL replay-$trace: $(tail -n 3 "$work/replay.out")" >&2
    failed=1
  fi
done
if [ -n "$only" ]; then
  echo "usb-stack: a partial run, only: $only"
elif [ "$failed" = 0 ]; then
  echo "usb-stack: all checks passed"
fi
exit "$failed"

#!/usr/bin/env bash
# Runs the HID tests under Wine (wine_hid_tests, built in the native tree) in a fresh prefix of
# their own, on the display of the harness that runs the Windows tests.
#
# The prefix is made without umockdev's preload; then its server is stopped, and the harness
# starts it again inside the preload, with the testbed it makes, so that Wine's device host
# finds the fake nodes through udev. Its bus driver's udev backend starts only with SDL off.
#
# Environment (set by the win64 tree's CMake): OMBRIX_WINE_HID_PREFIX, OMBRIX_WINE_HID_HARNESS
# and the programs' paths, passed on to the harness.
set -euo pipefail
: "${OMBRIX_WINE_HID_PREFIX:?}" "${OMBRIX_WINE_HID_HARNESS:?}"
[ -n "${DISPLAY:-}" ] || { echo "run_wine_hid.sh: no DISPLAY (scripts/lib/windows-tests.sh sets one)" >&2; exit 1; }
[ -x "$OMBRIX_WINE_HID_HARNESS" ] || {
  echo "run_wine_hid.sh: no harness $OMBRIX_WINE_HID_HARNESS (build wine_hid_tests in the native tree)" >&2
  exit 1
}

export OMBRIX_WINE=/usr/lib/wine/wine64 OMBRIX_WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX=$OMBRIX_WINE_HID_PREFIX WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:-fixme-all}
# Wine's USB bus driver stays off: nothing here is reached through it, and it shares the device
# host with the HID bus driver, its libusb threads walking the testbed's sysfs through
# umockdev's preload beside the HID bus driver's (the preload is not safe for threads
# everywhere: tests/linux/umockdev_serialise.cpp).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;wineusb.sys=d"

stop_server() { "$OMBRIX_WINESERVER" -k 2>/dev/null || true; "$OMBRIX_WINESERVER" -w 2>/dev/null || true; }
[ -d "$WINEPREFIX" ] && stop_server  # a run cut short
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
trap stop_server EXIT

# Under load Wine now and then comes up without its RPC service, and the prefix is not made:
# made again once, from nothing.
make_prefix() { "$OMBRIX_WINE" wineboot --init >"$WINEPREFIX-wineboot.log" 2>&1; }
if ! make_prefix; then
  stop_server
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  make_prefix || { cat "$WINEPREFIX-wineboot.log" >&2; exit 1; }
fi
# The udev bus, a virtual desktop (no window manager here), crashes that exit.
printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
  '[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\winebus]' '"Enable SDL"=dword:00000000' '' \
  '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
  '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' '"Default"="1024x768"' '' \
  '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' '"ShowCrashDialog"=dword:00000000' '' >"$WINEPREFIX/hid.reg"
"$OMBRIX_WINE" regedit /S "Z:${WINEPREFIX//\//\\}\\hid.reg" >/dev/null 2>&1
stop_server

"$OMBRIX_WINE_HID_HARNESS" "$@"

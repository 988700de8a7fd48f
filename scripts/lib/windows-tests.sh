#!/usr/bin/env bash
# The Windows builds and their tests: builds the i686 release and the x86_64 build, then runs
# the x86_64 tests under Wine in a prefix of our own, headless on an Xvfb display of our own
# (the HID tests make a second prefix, tests/win/hid/run_wine_hid.sh).
# Never touches ~/.wine: WINEPREFIX is set before anything of Wine runs.
#
# OMBRIX_BUILD_ROOT: where the build trees and the prefix go (default: build/ of the checkout).
# Extra arguments are passed to ctest (e.g. -R Win32Backend).
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
root=${OMBRIX_BUILD_ROOT:-$repo/build}
mkdir -p "$root"
root=$(cd "$root" && pwd)

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

log() { echo "=== $*"; }

# Every long step runs as a job of its own process group (set -m), so that a stop signal reaches
# this script at once and the cleanup ends the whole step: a build with its compilers, ctest
# with its test programs.
set -m
step=""
run() {
  "$@" &
  step=$!
  local status=0
  wait "$step" || status=$?
  step=""
  return "$status"
}

# build PRESET: configures with the preset every time (cheap on an existing tree, and a changed
# preset or CMake file reaches it), then an incremental build.
build() {
  local preset=$1 dir=$root/$1
  run cmake --preset "$preset" -B "$dir" >/dev/null
  run cmake --build "$dir" -j "$(nproc)"
}

# The release must be a 32-bit GUI program for Intel 80386.
check_release() {
  local exe=$root/win32/src/ui/update.exe
  if [ ! -f "$exe" ]; then
    echo "the win32 build made no $exe" >&2
    return 1
  fi
  file -b "$exe" | grep -q '^PE32 executable (GUI) Intel 80386' || {
    echo "$exe is not a 32-bit GUI program for Intel 80386: $(file -b "$exe")" >&2
    return 1
  }
  echo "$exe: PE32, Intel 80386, Windows GUI"
}

xvfb_pid=""
server_started=""
cleanup() {
  local status=$?
  if [ -n "$step" ]; then
    kill -TERM -- "-$step" 2>/dev/null || true
    wait "$step" 2>/dev/null || true
  fi
  if [ -n "$server_started" ]; then "$WINESERVER" -k 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -f "$root/xvfb-display"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

log win32
build win32
check_release

log win64
build win64

# The HID tests under Wine serve fake hidraw nodes from a Linux program of the native tree
# (tests/win/hid): only that program is built here.
log "native harness of the HID tests under Wine"
run cmake --preset native -B "$root/native" >/dev/null
run cmake --build "$root/native" -j "$(nproc)" --target wine_hid_tests

# --- the prefix -----------------------------------------------------------------------------
export WINEPREFIX=$root/wineprefix
export WINEARCH=win64
# Wine's own errors (a DLL it could not load, a crash) reach the output, which ctest shows for
# a failing test; its many fixme lines about unimplemented corners do not.
export WINEDEBUG=fixme-all
# No Mono or Gecko installer prompts; no menu entries written into the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Xvfb picks a free display itself and writes its number once it accepts connections.
rm -f "$root/xvfb-display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$root/xvfb-display" 2>"$root/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$root/xvfb-display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$root/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$root/xvfb-display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$root/xvfb-display")"

# A fresh prefix every run: nothing a previous run left behind can make a test pass or fail.
# The server is persistent from the start, so wineboot, regedit and every test process share
# one warm server (a process then starts in about 0.1 s instead of a second or more).
log "wine prefix $WINEPREFIX (display $DISPLAY)"
prefix_start=$SECONDS
if [ -d "$WINEPREFIX" ]; then "$WINESERVER" -k 2>/dev/null || true; fi  # a run of ours cut short
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
server_started=1
"$WINESERVER" -p
run "$WINE" wineboot --init >"$root/wineboot.log" 2>&1 || { cat "$root/wineboot.log" >&2; exit 1; }

# Debian's Wine does not load its own fonts by itself; the Chinese texts need WenQuanYi.
cp /usr/share/wine/fonts/*.ttf /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/"

# hex(7) value of a REG_MULTI_SZ holding one string.
multi_sz() { printf '%s\0\0' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }

# A virtual desktop (without a window manager every hidden or closed window waits 2 s), crash
# exits instead of a crash dialog, and Chinese glyphs through WenQuanYi Micro Hei.
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="1024x768"\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  printf '"SimSun"="WenQuanYi Micro Hei"\r\n"宋体"="WenQuanYi Micro Hei"\r\n"NSimSun"="WenQuanYi Micro Hei"\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
  printf '"Tahoma"=hex(7):%s\r\n\r\n' "$(multi_sz 'wqy-microhei.ttc,WenQuanYi Micro Hei')"
} | { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } >"$root/wine-harness.reg"
"$WINE" regedit /S "Z:${root//\//\\}\\wine-harness.reg" >/dev/null 2>&1

# GUI suites keep the virtual desktop up between their processes with a small hidden-window
# program; it ends with the server. Starting it here also matters for ctest: Wine's system
# processes (services, the desktop's explorer) inherit the output of whoever starts them and
# keep it open, and ctest would wait for a test whose output never closes.
keepalive=$root/win64/tests/win/dialog/wine-keepalive.exe
if [ ! -f "$keepalive" ]; then
  echo "the win64 build made no $keepalive" >&2
  exit 1
fi
"$WINE" "$keepalive" >/dev/null 2>&1 &

echo "prefix ready in $((SECONDS - prefix_start)) s"

log "win64 tests under Wine"
run ctest --test-dir "$root/win64" --output-on-failure -j "$(nproc)" "$@"

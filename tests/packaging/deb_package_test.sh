#!/usr/bin/env bash
# The Debian package as a user gets it: exactly the files it should hold, in Debian's places
# and forms; its dependencies computed; the programs run from an installed tree (extracted
# into a temporary root whose path has spaces) and update the simulated controller; bash
# loads the completions from there; the maintainer scripts never fail an installation; and
# lintian finds nothing but the warning explained below.
# Usage: deb_package_test.sh PACKAGE.deb
set -euo pipefail
deb=$(cd "$(dirname "$1")" && echo "$PWD/$(basename "$1")")
source "$(dirname "$0")/help_lib.sh"
need_programs dpkg-deb lintian groff gzip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The traces the program keeps of its runs go here, not to the cache of whoever runs the test.
export XDG_CACHE_HOME=$work/cache
failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }

expected_files="\
/usr/bin/ombrix-make-image
/usr/bin/ombrix-update
/usr/lib/udev/rules.d/70-ombrix-update.rules
/usr/share/bash-completion/completions/ombrix-make-image
/usr/share/bash-completion/completions/ombrix-update
/usr/share/doc/ombrix-update/README.md.gz
/usr/share/doc/ombrix-update/changelog.Debian.gz
/usr/share/doc/ombrix-update/copyright
/usr/share/fish/vendor_completions.d/ombrix-make-image.fish
/usr/share/fish/vendor_completions.d/ombrix-update.fish
/usr/share/locale/zh_CN/LC_MESSAGES/ombrix-update.mo
/usr/share/man/man1/ombrix-make-image.1.gz
/usr/share/man/man1/ombrix-update.1.gz
/usr/share/man/zh_CN/man1/ombrix-update.1.gz
/usr/share/zsh/vendor-completions/_ombrix-make-image
/usr/share/zsh/vendor-completions/_ombrix-update"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./|/|; /[^/]$/p' | sort)
same_set "package contents" "the expected list" "$expected_files" "the package" "$files" ||
  failures=$((failures + 1))

# Owned by root, folders 755, programs 755, everything else 644.
while read -r mode owner _ _ _ path; do
  case $mode:$path in
    d*:*) want=drwxr-xr-x ;;
    *:./usr/bin/*) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "$mode" = "$want" ] && [ "$owner" = root/root ] || fail "$path is $mode $owner, not $want root/root"
done < <(dpkg-deb -c "$deb")

# Dependencies found by dpkg-shlibdeps: the C library, the C++ runtime, libudev.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libudev1; do
  [[ $depends == *"$library ("* ]] || fail "Depends ($depends) lacks $library"
done
version=$(dpkg-deb -f "$deb" Version)

root="$work/installed root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"

# The programs, run from the installed tree.
update=$root/usr/bin/ombrix-update
got=$("$update" --version)
[[ $got =~ ^ombrix-update\ ${version%-*}\ \(revision\ [0-9a-z.+-]+\)$ ]] || fail "--version says '$got' (package $version)"
image="$work/an image.dat"
"$root/usr/bin/ombrix-make-image" -o "$image" --image-version 2.31 >/dev/null || fail "ombrix-make-image failed"
result=$("$update" --simulate flash --yes "$image" 2>&1) || fail "flash of the simulated controller failed: $result"
[[ $result == *" update success "* ]] || fail "flash did not end with the success text: $result"
# In Chinese from the installed tree: the catalog found in /usr/share/locale beside /usr/bin.
result=$(LANGUAGE= LC_ALL=zh_CN.UTF-8 "$update" --simulate flash --yes "$image" 2>&1) ||
  fail "the Chinese flash of the simulated controller failed: $result"
[[ $result == *"共 16 个块，重写了其中 3 个"* ]] || fail "the installed program did not speak Chinese: $result"

# Compressed with -9n: no file name and no time in the gzip header (flags byte without
# FNAME, MTIME zero), so the same source gives the same bytes.
for gz in $(cd "$root" && find usr -name '*.gz'); do
  header=$(od -An -tx1 -N8 "$root/$gz" | tr -d ' \n')
  [ "${header:6:2}" = 00 ] && [ "${header:8:8}" = 00000000 ] || fail "$gz carries a name or a time: $header"
done
for page in "$root"/usr/share/man/man1/*.gz "$root"/usr/share/man/zh_CN/man1/*.gz; do
  warnings=$(zcat "$page" | preconv | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# bash finds the completion where the package put it, on demand, as it does for /usr/share.
loaded=$(XDG_DATA_DIRS="$root/usr/share" bash --norc --noprofile -c '
  source /usr/share/bash-completion/bash_completion
  __load_completion ombrix-update && complete -p ombrix-update' 2>&1) || true
[[ $loaded == *"-F _ombrix_update ombrix-update"* ]] || fail "bash did not load the installed completion: $loaded"

# The maintainer scripts: executable, and they end well whatever udevadm does (here a
# udevadm that fails), for every way dpkg calls them.
mkdir "$work/bin"
printf '#!/bin/sh\necho "$@" >>"%s/udevadm.log"\nexit 1\n' "$work" >"$work/bin/udevadm"
chmod +x "$work/bin/udevadm"
for call in "postinst configure" "postinst abort-upgrade" "postrm remove" "postrm purge" "postrm upgrade"; do
  script=$work/control/${call%% *}
  [ -x "$script" ] || fail "${call%% *} is not executable"
  # shellcheck disable=SC2086
  PATH="$work/bin:$PATH" sh "$script" ${call#* } || fail "'$call' failed"
done
if [ -e /run/udev/control ]; then
  grep -qx "control --reload-rules" "$work/udevadm.log" || fail "udev runs here, but its rules were not reloaded"
fi

# lintian: no errors and no warnings, but this one: the package is not uploaded to Debian, so
# its first changelog entry closes no "intent to package" bug.
if ! lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" 2>/dev/null; then
  fail "lintian reports the above"
fi

[ "$failures" -eq 0 ] && echo "deb package: $(basename "$deb") holds and runs what it should"
exit "$failures"

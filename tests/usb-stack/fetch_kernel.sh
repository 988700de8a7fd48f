#!/usr/bin/env bash
# fetch_kernel.sh DIR: Debian's own kernel for the guest, downloaded as a package file and
# unpacked under DIR, never installed on this machine. The version is the one the
# linux-image-amd64 package depends on today; it is resolved on every run, and an unpacked
# tree of that version is used again. Prints the unpacked tree's folder (DIR/VERSION); its
# kernel is boot/vmlinuz-VERSION and its modules lib/modules/VERSION, with depmod's tables.
set -euo pipefail
dir=$1
mkdir -p "$dir"

package=$(apt-cache depends linux-image-amd64 2>/dev/null |
  sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1)
if [ -z "$package" ]; then
  echo "usb-stack: cannot tell which kernel package linux-image-amd64 depends on (apt-cache depends linux-image-amd64)" >&2
  exit 1
fi
version=${package#linux-image-}
tree=$dir/$version
if [ ! -f "$tree/.unpacked" ]; then
  rm -rf "$tree" "$dir/download"
  mkdir -p "$dir/download"
  (cd "$dir/download" && apt-get -q download "$package" >/dev/null) || {
    echo "usb-stack: could not download $package (apt-get download)" >&2
    exit 1
  }
  dpkg-deb -x "$dir/download"/"$package"_*.deb "$tree"
  rm -rf "$dir/download"
  depmod -b "$tree" "$version"
  touch "$tree/.unpacked"
  # Older versions are of no use any more.
  find "$dir" -mindepth 1 -maxdepth 1 -type d ! -name "$version" -exec rm -rf {} +
fi
for needed in "boot/vmlinuz-$version" "lib/modules/$version/modules.dep"; do
  if [ ! -f "$tree/$needed" ]; then
    echo "usb-stack: the unpacked kernel package lacks $needed" >&2
    exit 1
  fi
done
echo "$tree"

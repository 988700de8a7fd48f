#!/usr/bin/env bash
# make_initramfs.sh KERNEL_TREE OUTPUT: the guest's initramfs, a static busybox and the
# modules that reach the host's root over 9p (from the unpacked kernel package KERNEL_TREE),
# with guest_init.sh as its /init. Written to OUTPUT (gzip'd cpio).
set -euo pipefail
tree=$1
output=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
version=$(basename "$tree")
modules="$tree/lib/modules/$version"
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT

mkdir -p "$staging/bin" "$staging/modules"
cp /bin/busybox "$staging/bin/busybox"
cp "$here/guest_init.sh" "$staging/init"
chmod +x "$staging/init"
# In the order they depend on each other: guest_init.sh loads them as listed here.
for module in virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci netfs fscache 9pnet \
  9pnet_virtio 9p overlay; do
  file=$(find "$modules/kernel" -name "$module.ko" -print -quit)
  if [ -z "$file" ]; then
    echo "usb-stack: the kernel package has no module $module" >&2
    exit 1
  fi
  cp "$file" "$staging/modules/"
  echo "$module" >>"$staging/modules/order"
done
(cd "$staging" && find . -print0 | cpio --null -o -H newc --quiet) | gzip -1 >"$output"

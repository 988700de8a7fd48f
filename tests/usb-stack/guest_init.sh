#!/bin/busybox sh
# The guest's first process: mounts the host's root (read-only, tag hostroot), the kernel's
# modules (tag modules) and the run's work folder (read-write, tag work, at /tmp/work), then
# becomes the work folder's start.sh on that root. Any failure says why on the console and
# powers off, so the host never waits for a guest that cannot go on.
/bin/busybox mkdir -p /proc /sys /dev /newroot
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

fail() {
  echo "usb-stack-guest: $*"
  poweroff -f
}

while read -r module; do
  insmod "/modules/$module.ko" || fail "cannot load the module $module"
done </modules/order
options=trans=virtio,version=9p2000.L,msize=524288
mount -t 9p -o "$options,cache=loose,ro" hostroot /newroot || fail "cannot mount the host's root over 9p"
# The folders the guest writes to are made writable by an overlay on a tmpfs, not hidden under
# one: the project may be cloned (and built) under any of them, /tmp or /root among them, and
# the guest runs its programs from there.
mkdir /rw
mount -t tmpfs tmpfs /rw || fail "cannot mount the tmpfs for the writable folders"
for folder in tmp run root var/tmp; do
  layer="/rw/$(echo "$folder" | tr / _)"
  mkdir -p "$layer/upper" "$layer/work"
  mount -t overlay overlay -o "lowerdir=/newroot/$folder,upperdir=$layer/upper,workdir=$layer/work" \
    "/newroot/$folder" || fail "cannot make /$folder writable"
done
mount -t 9p -o "$options,ro" modules /newroot/usr/lib/modules || fail "cannot mount the kernel's modules"
mkdir -p /newroot/tmp/work
mount -t 9p -o "$options" work /newroot/tmp/work || fail "cannot mount the work folder"
[ -f /newroot/tmp/work/start.sh ] || fail "the work folder has no start.sh"
for fs in dev proc sys; do mount --move "/$fs" "/newroot/$fs"; done
exec switch_root /newroot /bin/bash /tmp/work/start.sh

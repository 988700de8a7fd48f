#!/bin/bash
# The guest's program, on the host's read-only root: sets up the USB gadget stack and udev,
# runs every check of the real-stack test once, writes $WORK/results (one line a check) and
# $WORK/done, and powers the guest off. start.sh (written by run.sh) sets REPO, BUILD, WORK,
# WEB_SITE (the page) and ONLY (the checks to run; empty: all).
set -u
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
# udevadm opens a pager on the serial console and would wait there for ever.
export SYSTEMD_PAGER=cat SYSTEMD_COLORS=0 LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME=/root
cd /tmp || exit 1
source "$REPO/tests/usb-stack/guest_lib.sh"
: >"$WORK/results"

finish() {
  sync
  echo "$1" >"$WORK/done"
  sync
  poweroff -f
}
# The loopback interface: the page's server and chromium's DevTools meet on it.
ip link set lo up
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
# The project's udev rule, as a package installs it, before any controller appears. /etc is
# the host's and read-only: the guest's rules folder is a tmpfs of its own.
mount -t tmpfs tmpfs /etc/udev/rules.d
cp "$REPO/packaging/70-ombrix-update.rules" /etc/udev/rules.d/
/lib/systemd/systemd-udevd --daemon
udevadm settle --timeout=60

for module in configfs usbhid hid_generic libcomposite usb_f_hid usb_f_acm; do
  modprobe "$module" || { fail setup "cannot load the module $module"; finish failed; }
done
mount -t configfs configfs /sys/kernel/config || { fail setup "cannot mount configfs"; finish failed; }
modprobe dummy_hcd num=2 || { fail setup "cannot load dummy_hcd with two ports"; finish failed; }
NODE1=$(make_gadget c1) && NODE2=$(make_gadget c2 serial) || { fail setup "cannot make the gadgets"; finish failed; }
UDC1=dummy_udc.0
UDC2=dummy_udc.1
echo "usb-stack: gadgets ready ($NODE1, $NODE2)"

"$BUILD/src/cli/ombrix-make-image" -o "$WORK/few.dat" >/dev/null || { fail setup "cannot make the image"; finish failed; }

source "$REPO/tests/usb-stack/guest_checks.sh"
run_checks
finish complete

# The guest's helpers: results, gadgets on configfs, the responder's runs and the host's view
# of them in sysfs. Sourced by guest.sh; expects WORK, BUILD and REPO.
GADGETS=/sys/kernel/config/usb_gadget
UPDATE=$BUILD/src/cli/ombrix-update
LOADER=$BUILD/tests/usb-stack/ombrix-gadget-boot-loader
declare -A LOADER_PID

# pass NAME / fail NAME WHY: one line of the results the host reads back.
pass() {
  echo "ok $1" >>"$WORK/results"
  echo "usb-stack: ok $1"
}
fail() {
  echo "FAIL $1: $2" >>"$WORK/results"
  echo "usb-stack: FAIL $1: $2"
}
# expect NAME WHY COMMAND...: pass when COMMAND succeeds, fail with WHY otherwise.
expect() {
  local name=$1 why=$2
  shift 2
  if "$@"; then pass "$name"; else fail "$name" "$why"; fi
}

# Report descriptors: the controller's two other interfaces (8 bytes each way, no report id),
# and the boot loader's (input report 2 and output report 0x81, 63 data bytes each).
OTHER_DESCRIPTOR='\x06\x00\xff\x09\x01\xa1\x01\x15\x00\x26\xff\x00\x75\x08\x95\x08\x09\x01\x81\x02\x09\x01\x91\x02\xc0'
BOOT_DESCRIPTOR='\x06\x00\xff\x09\x01\xa1\x01\x15\x00\x26\xff\x00\x75\x08\x85\x02\x95\x3f\x09\x01\x81\x02\x85\x81\x95\x3f\x09\x01\x91\x02\xc0'

# make_gadget NAME [serial]: the controller in boot mode as a gadget, not plugged in: ids
# e7a3:c3a7, one configuration whose interface 2 is the boot loader. Interfaces 0 and 1 are
# two more HID functions with the same ids, or with "serial" a CDC ACM function (two
# interfaces): the kernel's f_hid has four hidg nodes in all, one short of two controllers of
# three HID interfaces each. Prints the boot loader's /dev/hidgN.
make_gadget() {
  local dir=$GADGETS/$1 number
  mkdir "$dir" || return 1
  echo 0xe7a3 >"$dir/idVendor"
  echo 0xc3a7 >"$dir/idProduct"
  mkdir "$dir/strings/0x409" "$dir/configs/c.1" "$dir/configs/c.1/strings/0x409"
  echo "Ombrix" >"$dir/strings/0x409/manufacturer"
  echo "Controller (boot mode)" >"$dir/strings/0x409/product"
  echo "boot" >"$dir/configs/c.1/strings/0x409/configuration"
  if [ "${2:-}" = serial ]; then
    mkdir "$dir/functions/acm.$1" && ln -s "$dir/functions/acm.$1" "$dir/configs/c.1/" || return 1
  else
    for number in 0 1; do
      make_hid_function "$dir" "hid.$1$number" 8 "$OTHER_DESCRIPTOR" || return 1
    done
  fi
  make_hid_function "$dir" "hid.${1}2" 64 "$BOOT_DESCRIPTOR" || return 1
  echo "/dev/hidg$(cut -d: -f2 "$dir/functions/hid.${1}2/dev")"
}

# make_hid_function GADGET NAME REPORT_LENGTH DESCRIPTOR: a HID function linked into the
# configuration after the ones before it (so it is the next interface).
make_hid_function() {
  local function=$1/functions/$2
  mkdir "$function" || return 1
  echo 0 >"$function/protocol"
  echo 0 >"$function/subclass"
  echo "$3" >"$function/report_length"
  printf "$4" >"$function/report_desc"
  ln -s "$function" "$1/configs/c.1/"
}

unplug_gadget() {
  [ -n "$(cat "$GADGETS/$1/UDC")" ] && echo "" >"$GADGETS/$1/UDC"
  return 0
}

# start_loader TAG GADGET UDC NODE [OPTIONS...]: the responder serving GADGET on UDC, its
# report in $WORK/TAG.report when stopped, its lines in $WORK/TAG.log.
start_loader() {
  local tag=$1 gadget=$2 udc=$3 node=$4
  shift 4
  rm -f "$WORK/$tag.ready" "$WORK/$tag.report"
  "$LOADER" --gadget "$GADGETS/$gadget" --udc "$udc" --node "$node" --ready "$WORK/$tag.ready" \
    --report "$WORK/$tag.report" "$@" 2>>"$WORK/$tag.log" &
  LOADER_PID[$tag]=$!
}

# stop_loader TAG GADGET: ends the responder (within 5 s, else killed), writes its report, and
# leaves the gadget unplugged.
stop_loader() {
  local tag=$1 pid=${LOADER_PID[$1]} step
  kill -TERM "$pid" 2>/dev/null
  for step in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  unplug_gadget "$2"
}

# report_value TAG KEY: a value of the responder's report.
report_value() { sed -n "s/^$2=//p" "$WORK/$1.report" 2>/dev/null; }

# boot_node UDC: the host's hidraw node of interface 2 of the device on UDC's port, if any.
# dummy_hcd's ports are found by the UDC: dummy_udc.N's host is dummy_hcd.N.
boot_node() {
  local link
  for link in /sys/class/hidraw/hidraw*; do
    [ -e "$link" ] || continue
    local real
    real=$(readlink -f "$link/device")
    case $real in
      */dummy_hcd.${1#dummy_udc.}/*:1.2/*) echo "/dev/${link##*/}"; return 0 ;;
    esac
  done
  return 1
}

# wait_boot_node UDC SECONDS: waits for that node and for udev to have handled it.
wait_boot_node() {
  local step
  for step in $(seq $(($2 * 10))); do
    if node=$(boot_node "$1") && [ -c "$node" ]; then
      udevadm settle --timeout=30
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# location_of NODE: the USB port path of the device the node belongs to (1-1).
location_of() {
  local real
  real=$(readlink -f "/sys/class/hidraw/${1#/dev/}/device")
  real=${real%/*:1.2/*}
  echo "${real##*/}"
}

# run_bounded SECONDS OUT ERR COMMAND...: runs COMMAND, its output in OUT and ERR, killed after
# SECONDS; its exit code in $code (124 when killed).
run_bounded() {
  local seconds=$1 out=$2 err=$3
  shift 3
  code=0
  timeout --kill-after=5 "$seconds" "$@" >"$out" 2>"$err" || code=$?
}

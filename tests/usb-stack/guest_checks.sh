# The checks of the real-stack test, each through the guest's kernel, usbhid, hidraw and udev.
# Sourced by guest.sh after the set-up: NODE1/UDC1 and NODE2/UDC2 are the two gadgets' boot
# loader nodes and UDCs (gadgets c1, c2), $WORK/few.dat the sample image (a few blocks differ
# from the responder's flash; all of them from its blank flash). Commands run in $WORK, so a
# trace names the image as its replay on the host finds it.
FACTS=$REPO/tests/usb-stack/trace_facts.py

# plugged TAG UDC: waits for the responder's host-side node; the node in $node, its port in $location.
plugged() {
  if ! wait_boot_node "$2" 60; then
    fail "$1" "no hidraw node for interface 2 appeared within 60 s"
    return 1
  fi
  location=$(location_of "$node")
}

# flashed TAG: the responder's report after an update: the flash equals the image, one restart,
# back with the image's version, every request a 64-byte command report.
flashed() {
  [ "$(report_value "$1" flash_equals_image)" = yes ] && [ "$(report_value "$1" restarts)" = 1 ] &&
    [ "$(report_value "$1" version)" = 231 ] && [ "$(report_value "$1" odd_requests)" = 0 ]
}

report_text() { tr '\n' ' ' <"$WORK/$1.report"; }

check_one_controller() {
  start_loader few c1 "$UDC1" "$NODE1" --image few.dat
  plugged list "$UDC1" || { stop_loader few c1; return; }
  run_bounded 60 list.out list.err "$UPDATE" --trace list.jsonl list
  expect list "exit $code, or $location missing: $(cat list.out list.err)" \
    test "$code" = 0 -a -n "$(grep -F "$location" list.out)"
  run_bounded 60 list.json list.err "$UPDATE" list --json
  expect list-json "exit $code: $(cat list.json list.err)" python3 -c '
import json, sys
found = json.load(open("list.json"))
sys.exit(not (len(found) == 1 and found[0]["location"] == sys.argv[1] and found[0]["path"] == sys.argv[2]
              and found[0]["productId"] == "c3a7" and found[0]["version"] == "2.30"))' "$location" "$node"
  expect list-leaves-interfaces-0-and-1 "opened: $(python3 "$FACTS" opened list.jsonl | sort -u | tr '\n' ' ')" \
    test "$(python3 "$FACTS" opened list.jsonl | sort -u)" = "$node"
  run_bounded 60 check.out check.err "$UPDATE" check few.dat
  expect check "exit $code: $(cat check.out check.err)" \
    test "$code" = 0 -a -n "$(grep -F '3 of 16 blocks differ' check.out)"
  run_bounded 240 flash.out flash.err "$UPDATE" --trace flash-few.jsonl flash --yes few.dat
  stop_loader few c1
  expect flash-few "exit $code: $(tail -n 3 flash.err)" test "$code" = 0
  expect flash-few-flash "responder: $(report_text few)" flashed few
  # The same update against the built-in simulation: the real stack must not change a request.
  "$UPDATE" --simulate --trace sim-few.jsonl flash --yes few.dat >/dev/null 2>&1
  expect flash-few-requests "$(python3 "$FACTS" same-requests flash-few.jsonl sim-few.jsonl 2>&1)" \
    python3 "$FACTS" same-requests flash-few.jsonl sim-few.jsonl
  expect flash-few-replug "the responder was plugged $(report_value few plugs) times" \
    test "$(report_value few plugs)" = 2
}

check_all_blocks() {
  start_loader all c1 "$UDC1" "$NODE1" --image few.dat --blank
  plugged flash-all-blocks "$UDC1" || { stop_loader all c1; return; }
  run_bounded 300 all.out all.err "$UPDATE" --trace flash-blank.jsonl flash --yes few.dat
  stop_loader all c1
  expect flash-all-blocks "exit $code: $(tail -n 3 all.err)" test "$code" = 0 -a -n "$(grep -F '16 of 16' all.out)"
  expect flash-all-blocks-flash "responder: $(report_text all)" flashed all
}

# check_fault NAME: an update with the responder's fault NAME ends well all the same.
check_fault() {
  start_loader "$1" c1 "$UDC1" "$NODE1" --image few.dat --fault "$1"
  plugged "fault-$1" "$UDC1" || { stop_loader "$1" c1; return; }
  run_bounded 240 "$1.out" "$1.err" "$UPDATE" --trace "fault-$1.jsonl" flash --yes few.dat
  stop_loader "$1" c1
  expect "fault-$1" "exit $code: $(tail -n 3 "$1.err")" test "$code" = 0
  expect "fault-$1-flash" "responder: $(report_text "$1")" flashed "$1"
}

check_two_controllers() {
  start_loader two1 c1 "$UDC1" "$NODE1" --image few.dat
  start_loader two2 c2 "$UDC2" "$NODE2" --image few.dat --index 1
  plugged flash-all "$UDC1" || { stop_loader two1 c1; stop_loader two2 c2; return; }
  local first=$location
  plugged flash-all "$UDC2" || { stop_loader two1 c1; stop_loader two2 c2; return; }
  local second=$location
  run_bounded 300 two.json two.err "$UPDATE" flash --all --yes --json few.dat
  stop_loader two1 c1
  stop_loader two2 c2
  expect flash-all "exit $code: $(tail -n 3 two.err)" test "$code" = 0
  expect flash-all-flash "responders: $(report_text two1) / $(report_text two2)" eval 'flashed two1 && flashed two2'
  expect flash-all-locations "$(cat two.json)" python3 -c '
import json, sys
done = json.load(open("two.json"))
sys.exit(sorted(c["location"] for c in done if c["succeeded"]) != sorted(sys.argv[1:]))' "$first" "$second"
}

check_station() {
  start_loader station1 c1 "$UDC1" "$NODE1" --image few.dat
  # The second one arrives while the station runs.
  start_loader station2 c2 "$UDC2" "$NODE2" --image few.dat --index 1 --plug-after 15000
  plugged station "$UDC1" || { stop_loader station1 c1; stop_loader station2 c2; return; }
  run_bounded 400 station.out station.err "$UPDATE" flash --watch --count 2 --yes --log station.log few.dat
  stop_loader station1 c1
  stop_loader station2 c2
  expect station "exit $code: $(tail -n 3 station.err)" test "$code" = 0
  expect station-flash "responders: $(report_text station1) / $(report_text station2)" \
    eval 'flashed station1 && flashed station2'
  expect station-log "$(cat station.log 2>/dev/null)" test "$(grep -c . station.log 2>/dev/null)" = 2
}

check_unplugged() {
  start_loader unplug c1 "$UDC1" "$NODE1" --image few.dat --fault unplug
  plugged unplugged "$UDC1" || { stop_loader unplug c1; return; }
  local started=$SECONDS
  run_bounded 180 unplug.out unplug.err "$UPDATE" flash --yes few.dat
  local took=$((SECONDS - started))
  stop_loader unplug c1
  expect unplugged "exit $code after $took s: $(tail -n 3 unplug.err)" test "$code" = 1
  echo "note unplugged: the update ended $took s after it began: $(cat unplug.out unplug.err | grep . | tail -n 1)" >>"$WORK/results"
}

check_permission() {
  start_loader perm c1 "$UDC1" "$NODE1" --image few.dat
  plugged permission "$UDC1" || { stop_loader perm c1; return; }
  run_bounded 60 perm.out perm.err setpriv --reuid=65534 --regid=65534 --clear-groups "$UPDATE" list
  expect permission-advice "exit $code: $(cat perm.out perm.err)" \
    test "$code" = 3 -a -n "$(grep -F "$node: permission denied" perm.err)" -a -n "$(grep -F 70-ombrix-update.rules perm.err)"
  expect permission-names-only-interface-2 "$(grep -F 'permission denied' perm.err)" \
    test "$(grep -c 'permission denied' perm.err)" = 1
  # The rule tags the boot loader's node, and only it; the tag becomes an ACL for the user at
  # the seat, and this guest has no seat (no logind): the node stays root's.
  expect udev-rule-tags-node "$(udevadm info -q property "$node" | grep TAGS)" \
    eval "udevadm info -q property '$node' | grep -q '^TAGS=.*:uaccess:'"
  # The rule matches the device's ids, so the user at a seat also gets the controller's other
  # interfaces in boot mode; the program opens only interface 2.
  local tagged
  tagged=$(for link in /sys/class/hidraw/hidraw*; do
    n=/dev/${link##*/}
    udevadm info -q property "$n" | grep -q '^TAGS=.*:uaccess:' && echo -n "$n "
  done)
  echo "note permission: the rule tags $tagged(the boot loader is $node)" >>"$WORK/results"
  echo "note permission: $node is $(stat -c '%U:%G %a' "$node") with the rule; uaccess gives a user access only through logind's seat, which this guest has not" >>"$WORK/results"
  stop_loader perm c1
}

# The controller chosen by its location, then by its node (the node may be another after the
# restart; the location stays).
check_device_option() {
  local by
  for by in location node; do
    start_loader "device-$by" c1 "$UDC1" "$NODE1" --image few.dat
    plugged "device-$by" "$UDC1" || { stop_loader "device-$by" c1; return; }
    local chosen=$location
    [ "$by" = node ] && chosen=$node
    run_bounded 240 "device-$by.out" "device-$by.err" "$UPDATE" flash --device "$chosen" --yes few.dat
    stop_loader "device-$by" c1
    expect "flash-device-$by" "exit $code: $(tail -n 3 "device-$by.err")" test "$code" = 0
    expect "flash-device-$by-flash" "responder: $(report_text "device-$by")" flashed "device-$by"
  done
}

# flash --wait: the controller is plugged in while the program waits for it.
check_wait() {
  start_loader wait c1 "$UDC1" "$NODE1" --image few.dat --plug-after 5000
  run_bounded 240 wait.out wait.err "$UPDATE" flash --wait 60 --yes few.dat
  stop_loader wait c1
  expect flash-wait "exit $code: $(tail -n 3 wait.err)" test "$code" = 0
  expect flash-wait-flash "responder: $(report_text wait)" flashed wait
}

# A controller that stops taking reports (its firmware hangs) while staying on the bus: the
# kernel holds each write until its own USB timeout (5 s); the program's writes still end at
# their bound (10 ms, and the guest's slowness), and the update ends, with an error.
check_deaf() {
  start_loader deaf c1 "$UDC1" "$NODE1" --image few.dat --deaf-after 30
  plugged deaf "$UDC1" || { stop_loader deaf c1; return; }
  local started=$SECONDS
  run_bounded 600 deaf.out deaf.err "$UPDATE" --trace deaf.jsonl flash --yes few.dat
  local took=$((SECONDS - started))
  stop_loader deaf c1
  expect deaf "exit $code after $took s: $(tail -n 3 deaf.err)" test "$code" = 1
  local longest
  longest=$(python3 "$FACTS" longest-write deaf.jsonl)
  expect deaf-writes-bounded "a write took $longest ms" test "$longest" -lt 1000
  echo "note deaf: the update ended $took s after it began; the longest write took $longest ms" >>"$WORK/results"
}

# The page in chromium, on the real hidraw node through chromium's own WebHID: one whole update.
# The device is granted by policy, so no chooser is needed; the guest's /etc/chromium is a
# tmpfs of its own, with the host's preferences and that policy. Run on request only
# (OMBRIX_USB_STACK_ONLY=check_page): in the emulated guest the page has been seen to wait past
# every bound after the controller's restart, its update done on the device, and that is not
# understood yet.
check_page() {
  local port=8443
  mkdir -p /tmp/chromium-etc
  cp -r /etc/chromium/. /tmp/chromium-etc/
  mount -t tmpfs tmpfs /etc/chromium
  cp -r /tmp/chromium-etc/. /etc/chromium/
  mkdir -p /etc/chromium/policies/managed
  printf '{"WebHidAllowDevicesForUrls": [{"devices": [{"vendor_id": 59299, "product_id": 50087}], "urls": ["http://127.0.0.1:%s"]}]}\n' \
    "$port" >/etc/chromium/policies/managed/ombrix-update.json
  start_loader page c1 "$UDC1" "$NODE1" --image few.dat
  plugged page "$UDC1" || { stop_loader page c1; return; }
  run_bounded 600 page.out page.err node "$REPO/tests/usb-stack/page_update.mjs" "$WEB_SITE" "$WORK/few.dat" "$port"
  stop_loader page c1
  expect page "exit $code: $(tail -n 5 page.out page.err)" test "$code" = 0
  expect page-flash "responder: $(report_text page)" flashed page
}

run_checks() {
  cd "$WORK" || return
  local check
  for check in check_one_controller check_all_blocks "check_fault no-answer" "check_fault stray-report" \
    check_two_controllers check_station check_unplugged check_permission check_device_option check_wait \
    check_deaf check_page; do
    if [ -z "$ONLY" ]; then
      [ "$check" != check_page ] || continue
    else
      [[ " $ONLY " == *" ${check%% *} "* ]] || continue
    fi
    local began=$SECONDS
    echo "usb-stack: $check"
    $check
    echo "time $check $((SECONDS - began))" >>"$WORK/results"
  done
}

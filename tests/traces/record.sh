#!/bin/bash
# Records the traces of outcomes.txt again from the simulated controller's scenarios. Run it
# after a change that alters what the controller sees on purpose, and look at the diff.
# Usage: tests/traces/record.sh BUILD_DIR [NAME...]   (e.g. build/native; only the traces named)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=$(cd "$1/src/cli" && pwd)
shift
only=" $* "
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/ombrix-make-image" -o "$work/pad.dat" >/dev/null
cd "$work"
long=$(printf '控%.0s' $(seq 22000))
while read -r name scenario exit command; do
  [[ -z $name || $name == \#* || $scenario == - ]] && continue
  [[ $only == "  " || $only == *" $name "* ]] || continue
  # shellcheck disable=SC2086
  set +e
  # "arrivals*2": the scenario with that many simulated controllers.
  controllers=1
  [[ $scenario == *'*'* ]] && controllers=${scenario#*\*} scenario=${scenario%\**}
  "$bin/ombrix-update" --simulate --sim-scenario "$scenario" --sim-count "$controllers" --trace "$here/$name.jsonl" \
    $(sed "s/IMAGE/pad.dat/;s/LONG/$long/" <<<"$command") >/dev/null 2>&1
  code=$?
  set -e
  [ "$code" = "$exit" ] || { echo "$name: exit code $code, not $exit" >&2; exit 1; }
done <"$here/outcomes.txt"

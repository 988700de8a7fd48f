#!/bin/bash
# Replays every trace of outcomes.txt and checks the exit code each must end with; a replay that
# leaves its trace (exit 6) prints where. Usage: replay_traces.sh OMBRIX_UPDATE OMBRIX_MAKE_IMAGE
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
update=$(realpath "$1")
make_image=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
"$make_image" -o "$work/pad.dat" >/dev/null || exit 1
long=$(printf '控%.0s' $(seq 22000))
failed=0
count=0
while read -r name _scenario exit command; do
  [[ -z $name || $name == \#* ]] && continue
  count=$((count + 1))
  # shellcheck disable=SC2086
  output=$(cd "$work" && "$update" --replay "$here/$name.jsonl" $(sed "s/IMAGE/pad.dat/;s/LONG/$long/" <<<"$command") 2>&1 >/dev/null)
  code=$?
  if [ "$code" != "$exit" ]; then
    echo "FAIL: $name: exit code $code, not $exit" >&2
    echo "$output" >&2
    failed=1
  fi
done <"$here/outcomes.txt"
[ "$count" -gt 0 ] || { echo "FAIL: no trace replayed" >&2; failed=1; }
echo "$count traces replayed"
exit $failed

#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for a bounded number of
# inputs from its seed corpus. A crash, a leak, undefined behaviour or a handle left open fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/build.sh

configure_and_build fuzz
work=build/fuzz/runs
rm -rf "$work" && mkdir -p "$work"
run_fuzzer() {
  local target=$1 corpus=$2 runs=$3
  mkdir -p "$work/$target"
  cp fuzz/corpus/"$corpus"/* "$work/$target/"
  echo "--- $target: $runs inputs"
  (cd "$work" && "../fuzz/$target" -runs="$runs" -max_len=8192 -print_final_stats=0 "$target" 2>"$target.log") || {
    tail -n 40 "$work/$target.log"
    return 1
  }
}
run_fuzzer fuzz_image_file image 4000
run_fuzzer fuzz_device_answers answers 40000
run_fuzzer fuzz_manifest manifest 10000
run_fuzzer fuzz_trace trace 10000

# The seeded fault property test of whole updates, with far more seeds than the normal test run.
seeds=${OMBRIX_FAULT_SEEDS:-1000}
echo "--- fault property test: $seeds seeds"
OMBRIX_FAULT_SEEDS=$seeds build/fuzz/tests/update/ombrix_update_tests --gtest_filter='FaultProperty.*' \
  --gtest_brief=1

#!/usr/bin/env bash
# The source revision that --version reports, as cmake/OmbrixSourceRevision.cmake finds it in
# the kinds of source folders a build meets: a git checkout (clean, changed), an archive made
# by `git archive`, a copy without git, a copy that lies inside somebody else's checkout, and
# a revision given by the one who builds.
# Usage: source_revision_test.sh PROJECT_SOURCE_DIR
set -euo pipefail
project=$1
script=$project/cmake/OmbrixSourceRevision.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# revision_of SOURCE_DIR [OVERRIDE]: what the build would report for that folder.
revision_of() {
  printf '@OMBRIX_SOURCE_REVISION@\n' >"$work/template"
  cmake -DSOURCE_DIR="$1" -DOUTPUT="$work/out" -DTEMPLATE="$work/template" -DOVERRIDE="${2:-}" -P "$script" &&
    cat "$work/out"
}

expect() {
  local what=$1 want=$2 got=$3
  if [ "$got" != "$want" ]; then
    echo "FAIL $what: want '$want', got '$got'" >&2
    failures=$((failures + 1))
  fi
}

# A small project checkout with the archive attribute, as ours has it.
git_in() { git -C "$1" -c user.name=t -c user.email=t@example.org -c commit.gpgsign=false "${@:2}"; }
repo="$work/a checkout"
mkdir -p "$repo/packaging"
cp "$project/packaging/source-revision" "$repo/packaging/"
cp "$project/.gitattributes" "$repo/"
echo one >"$repo/file"
git init -q "$repo"
git_in "$repo" add -A
git_in "$repo" commit -qm one
commit=$(git -C "$repo" rev-parse --short=12 HEAD)

expect "clean checkout" "$commit" "$(revision_of "$repo")"
echo two >"$repo/file"
expect "checkout with changes" "$commit-dirty" "$(revision_of "$repo")"
git -C "$repo" checkout -q -- file
echo new >"$repo/untracked"
expect "untracked files do not count" "$commit" "$(revision_of "$repo")"

mkdir "$work/from archive"
git -C "$repo" archive HEAD | tar -x -C "$work/from archive"
expect "git archive" "$(git -C "$repo" rev-parse --short HEAD)" "$(revision_of "$work/from archive")"

mkdir "$work/copy"
cp -r "$project/packaging" "$work/copy/"
expect "copy without git" "unknown" "$(revision_of "$work/copy")"

mkdir -p "$repo/vendored/ombrix/packaging"
cp "$project/packaging/source-revision" "$repo/vendored/ombrix/packaging/"
expect "inside another checkout" "unknown" "$(revision_of "$repo/vendored/ombrix")"

expect "given by the builder" "1.0-3debian" "$(revision_of "$repo" 1.0-3debian)"
if revision_of "$repo" 'a"b' >/dev/null 2>&1; then
  echo "FAIL a revision with a quote was accepted into the C++ source" >&2
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "source revision: all cases pass"
exit "$failures"

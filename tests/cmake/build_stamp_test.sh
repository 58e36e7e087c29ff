#!/usr/bin/env bash
# The build stamp (cmake/TidewellBuildStamp.cmake) in a scratch git checkout
# built with Ninja: the stamp follows HEAD without a manual configure, and a
# build of an unchanged tree, also after configuring again, has nothing to do.
# Usage: build_stamp_test.sh PATH/TO/TidewellBuildStamp.cmake
set -euo pipefail
module=$(realpath "${1:?usage: build_stamp_test.sh MODULE}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src="$work/src"
bld="$work/build"
mkdir -p "$src/cmake"
cp "$module" "$src/cmake/"

# The stamp reaches a file through a build step, as it reaches the updater
# through its compiled header.
cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(StampProbe NONE)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/cmake)
set(TIDEWELL_PRODUCT_COMMIT_ID "" CACHE STRING "")
set(TIDEWELL_PRODUCT_BUILD_TIME "" CACHE STRING "")
include(TidewellBuildStamp)
tidewell_build_stamp(STAMP_COMMIT STAMP_TIME)
configure_file(stamp.txt.in stamp.txt @ONLY)
add_custom_command(OUTPUT built.txt
                   COMMAND ${CMAKE_COMMAND} -E copy stamp.txt built.txt
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/stamp.txt)
add_custom_target(probe ALL DEPENDS built.txt)
CMAKE
echo '@STAMP_COMMIT@ @STAMP_TIME@' >"$src/stamp.txt.in"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
git_in() { git -C "$src" -c user.name=probe -c user.email=probe@example.invalid "$@"; }
configure() { cmake -S "$src" -B "$bld" -G Ninja "$@" >/dev/null; }
build() { cmake --build "$bld" >/dev/null; }
built_commit() { cut -d' ' -f1 "$bld/built.txt"; }
built_time() { cut -d' ' -f2 "$bld/built.txt"; }
expect_commit() {  # WHEN COMMIT
  [ "$(built_commit)" = "$2" ] || fail "$1: built commit $(built_commit), HEAD is $2"
}
expect_nothing_to_do() {  # WHEN
  local plan
  plan=$(ninja -C "$bld" -n 2>&1)
  grep -q '^ninja: no work to do' <<<"$plan" || fail "$1: a build would run: $plan"
}

git_in init -q
git_in add -A
git_in commit -q -m first
configure
build
expect_commit "first build" "$(git_in rev-parse HEAD)"
[[ $(built_time) =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$ ]] ||
  fail "build time '$(built_time)' is not YYYY-MM-DDTHH:MM:SSZ"
first_time=$(built_time)

# A time taken at every configure would differ from the first one here.
sleep 1.1
configure
expect_nothing_to_do "configured again, nothing changed"
[ "$(built_time)" = "$first_time" ] || fail "the build time changed without a new commit"

git_in commit -q --allow-empty -m second
build
expect_commit "after a commit, built without configuring" "$(git_in rev-parse HEAD)"
expect_nothing_to_do "built after the commit"

# A branch that lives only in packed-refs gets its loose file at the commit.
git_in pack-refs --all
configure
git_in commit -q --allow-empty -m third
build
expect_commit "after a commit on a packed branch" "$(git_in rev-parse HEAD)"

git_in checkout -q --detach HEAD~2
build
expect_commit "after a checkout of a detached HEAD" "$(git_in rev-parse HEAD)"
expect_nothing_to_do "built after the checkout"

# The settings win over git and the clock.
configure -DTIDEWELL_PRODUCT_COMMIT_ID=0123456789abcdef0123456789abcdef01234567 \
  -DTIDEWELL_PRODUCT_BUILD_TIME=2020-01-02T03:04:05Z
build
[ "$(cat "$bld/built.txt")" = "0123456789abcdef0123456789abcdef01234567 2020-01-02T03:04:05Z" ] ||
  fail "the settings are not used: $(cat "$bld/built.txt")"

# Outside a checkout there is no revision to name.
rm -rf "$src/.git" "$bld"
configure
build
expect_commit "outside a checkout" 0000000000000000000000000000000000000000
expect_nothing_to_do "outside a checkout, built"

[ "$failures" = 0 ] || exit 1
echo "build stamp: all cases passed"

#!/usr/bin/env bash
# The last line of scripts/test when a set-up step fails. The script runs in
# a scratch tree in which the bootstrap, scripts/build-deps and the project's
# configure are stand-ins that fail on demand (PROBE_FAIL names the step);
# each failure must end the run non-zero with a closing line that starts
# "tests failed: " and names the step.
# Usage: closing_line_test.sh PATH/TO/scripts/test
set -euo pipefail
script=$(realpath "${1:?usage: closing_line_test.sh PATH/TO/scripts/test}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src="$work/src"
mkdir -p "$src/scripts" "$src/cmake"
cp "$script" "$src/scripts/test"
: >"$src/cmake/toolchain-i686-w64-mingw32.cmake"

# Each stand-in fails as the real step does when Debian's archive cannot be
# reached: with apt's own words and exit status.
cat >"$src/scripts/bootstrap" <<'STEP'
#!/usr/bin/env bash
[ "${PROBE_FAIL:-}" != bootstrap ] || { echo "E: Unable to locate package wine32:i386" >&2; exit 100; }
STEP
cat >"$src/scripts/build-deps" <<'STEP'
#!/usr/bin/env bash
[ "${PROBE_FAIL:-}" != build-deps ] || { echo "E: You must put some 'deb-src' URIs in your sources.list" >&2; exit 1; }
STEP
chmod +x "$src/scripts/bootstrap" "$src/scripts/build-deps"

# A project with nothing to build whose configure fails on demand: at once,
# or only when run again (as the check that a second build has nothing to do
# runs it).
cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(ClosingLineProbe NONE)
if("$ENV{PROBE_FAIL}" STREQUAL "configure")
  message(FATAL_ERROR "probe: the configure fails")
endif()
if("$ENV{PROBE_FAIL}" STREQUAL "second-configure" AND EXISTS "${CMAKE_BINARY_DIR}/configured-once")
  message(FATAL_ERROR "probe: the second configure fails")
endif()
file(WRITE "${CMAKE_BINARY_DIR}/configured-once" "")
add_custom_target(probe ALL)
CMAKE

failures=0
# expect_closing_line STEP LINE: runs the script with STEP failing; it must
# exit non-zero with LINE as its last line.
expect_closing_line() {
  local step="$1" expected="$2" output="$work/output-$1.txt" status=0
  rm -rf "$work/build"
  PROBE_FAIL="$step" TIDEWELL_BUILD_DIR="$work/build" TIDEWELL_SKIP_HOST=1 \
    bash "$src/scripts/test" >"$output" 2>&1 || status=$?
  local last
  last=$(tail -n 1 "$output")
  if [ "$status" = 0 ]; then
    echo "FAILED: with $step failing, the script exited 0"
    failures=$((failures + 1))
  elif [ "$last" != "$expected" ]; then
    echo "FAILED: with $step failing, the last line is: $last"
    echo "  expected: $expected"
    sed 's/^/  | /' "$output"
    failures=$((failures + 1))
  fi
}

if [ "$(id -u)" = 0 ]; then
  expect_closing_line bootstrap \
    "tests failed: the bootstrap (scripts/bootstrap) stopped the run (exit status 100)"
else
  echo "not run: the bootstrap step (scripts/test runs it only as root)"
fi
expect_closing_line build-deps \
  "tests failed: building the dependencies (scripts/build-deps) stopped the run (exit status 1)"
expect_closing_line configure "tests failed: Windows build: its configure step failed"
expect_closing_line second-configure \
  "tests failed: the check that a second Windows build has nothing to do stopped the run (exit status 1)"

[ "$failures" = 0 ] || exit 1
echo "closing line: all cases passed"

#!/usr/bin/env bash
# What scripts/build leaves at the path to ship. The script runs in a scratch
# tree in which the bootstrap, scripts/build-deps, the project, the binutils
# and scripts/check-shipping-exe are stand-ins; PROBE_FAIL makes the build
# or the check fail. Only an exe that passed the check may ever stand at the
# ship path: a failed build or check leaves neither the exe nor its debug
# file there (nor an earlier run's), and no file under a temporary name.
# Usage: ship_path_test.sh PATH/TO/scripts/build
set -euo pipefail
script=$(realpath "${1:?usage: ship_path_test.sh PATH/TO/scripts/build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src="$work/src"
tools="$work/tools"
ship="$work/build/release/ship"
mkdir -p "$src/scripts" "$src/cmake" "$tools"
cp "$script" "$src/scripts/build"
: >"$src/cmake/toolchain-i686-w64-mingw32.cmake"
for step in bootstrap build-deps; do
  printf '#!/usr/bin/env bash\n' >"$src/scripts/$step"
done

# The check fails as the real one does for a GUI exe that needs the
# compiler's DLLs: with its findings and exit status 1.
cat >"$src/scripts/check-shipping-exe" <<'STEP'
#!/usr/bin/env bash
[ "${PROBE_FAIL:-}" != check ] || { echo "check-shipping-exe: ${2:-$1} is not a 32-bit Windows console exe" >&2; exit 1; }
STEP

# The binutils the script calls, by name: objcopy copies, objdump names one DLL.
cat >"$tools/i686-w64-mingw32-objcopy" <<'TOOL'
#!/usr/bin/env bash
cp "$2" "$3"
TOOL
cat >"$tools/i686-w64-mingw32-objdump" <<'TOOL'
#!/usr/bin/env bash
echo "	DLL Name: KERNEL32.dll"
TOOL
chmod +x "$src/scripts/"* "$tools/"*

# A project whose one target writes the exe where the real build puts it.
cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(ShipPathProbe NONE)
add_custom_target(tidewell_updater
  COMMAND bash "${CMAKE_SOURCE_DIR}/probe-build.sh" "${CMAKE_BINARY_DIR}/Tidewell/windows")
CMAKE
cat >"$src/probe-build.sh" <<'STEP'
#!/usr/bin/env bash
[ "${PROBE_FAIL:-}" != build ] || { echo "probe: the build fails" >&2; exit 1; }
mkdir -p "$1"
echo "exe built at $(date +%s%N)" >"$1/TidewellUpdater.exe"
STEP

failures=0
fail() {
  echo "FAILED: $1"
  sed 's/^/  | /' "$output"
  failures=$((failures + 1))
}

# expect_run PROBE SHIPS: runs the script with PROBE failing (or nothing,
# for "none"); SHIPS says whether the exe must then stand at the ship path.
expect_run() {
  local probe="$1" ships="$2" status=0
  output="$work/output-$probe.txt"
  PROBE_FAIL="$probe" PATH="$tools:$PATH" TIDEWELL_BUILD_DIR="$work/build" \
    bash "$src/scripts/build" >"$output" 2>&1 || status=$?
  local leftovers
  leftovers=$(find "$ship" -mindepth 1 ! -name TidewellUpdater.exe ! -name TidewellUpdater.exe.debug 2>/dev/null || true)
  [ -z "$leftovers" ] || fail "with $probe failing, the ship folder holds: $leftovers"
  if [ "$ships" = yes ]; then
    [ "$status" = 0 ] || fail "a good build exited $status"
    [ -f "$ship/TidewellUpdater.exe" ] && [ -f "$ship/TidewellUpdater.exe.debug" ] ||
      fail "a good build left no exe or no debug file at the ship path"
    [ "$(tail -n 1 "$output")" = "$ship/TidewellUpdater.exe" ] || fail "a good build's last line is not the exe's path"
  else
    [ "$status" != 0 ] || fail "with $probe failing, the script exited 0"
    [ ! -e "$ship/TidewellUpdater.exe" ] || fail "with $probe failing, an exe stands at the ship path"
    [ ! -e "$ship/TidewellUpdater.exe.debug" ] || fail "with $probe failing, a debug file stands at the ship path"
  fi
}

# Each failure follows a good build, whose exe must not survive it either.
expect_run none yes
expect_run check no
expect_run none yes
expect_run build no

[ "$failures" = 0 ] || exit 1
echo "ship path: all cases passed"

#!/usr/bin/env bash
# Sets up a Debian machine for Korvex, builds it, and runs the window or the tests.
#   bash scripts/korvex.sh run [korvex-cli options]   build, then open the window (or, without a
#                                                    display, run korvex-cli with the options; with
#                                                    none, a run of a test file it makes in the
#                                                    current folder, uncached)
#   bash scripts/korvex.sh test                      build, then run every test but the long ones
#   bash scripts/korvex.sh test-windows              cross-build korvex-cli.exe and its tests for
#                                                    Windows (mingw-w64) and run them under wine
# Everything but the program's own output goes to standard error.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${KORVEX_BUILD_DIR:-$here/build}"

# shellcheck source=scripts/packages.sh
source "$here/scripts/packages.sh"
windows_build="${KORVEX_WINDOWS_BUILD_DIR:-$here/build-windows}"

# Configures the build folder with the given cmake options (kept in its cache).
configure() { # folder options...
  local folder=$1
  shift
  cmake -S "$here" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

case "${1:-}" in
  run)
    shift
    setup "${run_packages[@]}"
    # A first build leaves out the tests and benchmarks, whose packages only the test command
    # installs; a build folder that has them keeps them.
    if [ -f "$build/CMakeCache.txt" ]; then
      configure "$build"
    else
      configure "$build" -DKORVEX_WITH_TESTS=OFF -DKORVEX_WITH_BENCH=OFF
    fi
    cmake --build "$build" --parallel --target korvex korvex-cli >&2
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      if [ $# -gt 0 ]; then
        echo "The window takes no options; ignored: $*" >&2
      fi
      exec "$build/app/korvex"
    fi
    if [ $# -eq 0 ]; then
      # fio's way: the drive under test is the one the user stands on.
      echo "No display: korvex-cli on a test file it makes in $PWD (korvex-cli --help for options)." >&2
      exec "$build/app/korvex-cli" --temp-path "$PWD/" --uncached
    fi
    echo "No display: running the console host instead (korvex-cli --help for its options)." >&2
    exec "$build/app/korvex-cli" "$@"
    ;;
  test)
    setup "${run_packages[@]}" "${test_packages[@]}"
    # The default preset of CMakePresets.json, in the build folder: warnings as errors, as in CI.
    cmake -S "$here" -B "$build" --preset default >/dev/null
    cmake --build "$build" --parallel
    # The long runs (label "long": scale tests, a million differential values) are CI's.
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600 -LE long
    ;;
  test-windows)
    setup "${windows_packages[@]}"
    cmake -S "$here" -B "$windows_build" --preset windows >/dev/null
    cmake --build "$windows_build" --parallel >&2
    # One wineserver for the whole run, stopped at the end whatever the outcome. Wine's own
    # services (services.exe, winedevice.exe, rpcss.exe...) are started here, with their standard
    # streams on /dev/null: started by the first test, they would keep that test's output pipe
    # open, and ctest would wait on it until its timeout.
    export WINEPREFIX="$windows_build/wine-prefix" WINEDEBUG=-all
    mkdir -p "$WINEPREFIX"
    # A 64 KiB tmpfs for the full drive's test, named to it by wine's name (mounting needs root;
    # without it the test is skipped).
    full_drive="$windows_build/full-drive"
    mkdir -p "$full_drive"
    mountpoint -q "$full_drive" && umount -l "$full_drive"
    if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=64k tmpfs "$full_drive" 2>/dev/null; then
      trap 'wineserver -k 2>/dev/null || true; umount -l "$full_drive"' EXIT
    else
      trap 'wineserver -k 2>/dev/null || true' EXIT
    fi
    # The build lists each test program's tests under wine: the wineserver that started may still
    # be running, and a second one can't start beside it.
    wineserver -k 2>/dev/null || true
    wineserver -w
    wineserver -p 60
    wine wineboot </dev/null >/dev/null 2>&1
    if mountpoint -q "$full_drive"; then
      KORVEX_FULL_DRIVE=$(winepath -w "$full_drive")
      export KORVEX_FULL_DRIVE
    fi
    # At most 4 tests at once: with more, each starting korvex-cli.exe children, wine's
    # CreateProcessW now and then fails (ERROR_INTERNAL_ERROR, 1359). Even so wine now and then
    # fails to start a test program at all (it exits at once, printing nothing), so a test that
    # fails is run once more; one that fails twice fails the run.
    jobs=$(nproc)
    [ "$jobs" -le 4 ] || jobs=4
    ctest --test-dir "$windows_build" --output-on-failure --parallel "$jobs" --timeout 600 -LE long \
      --repeat until-pass:2
    ;;
  *)
    echo "usage: bash scripts/korvex.sh run [korvex-cli options] | test | test-windows" >&2
    exit 64
    ;;
esac

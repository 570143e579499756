#!/usr/bin/env bash
# Sets up a Debian machine for Korvex, builds it, and runs the window or the tests.
#   bash scripts/korvex.sh run [korvex-cli options]   build, then open the window (or, without a
#                                                    display, run korvex-cli with the options)
#   bash scripts/korvex.sh test                      build, then run every test but the long ones
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${KORVEX_BUILD_DIR:-$here/build}"

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth xdotool x11-utils fonts-dejavu-core fonts-dejavu-extra
          nlohmann-json3-dev libxml2-utils python3 openbox liburing-dev)

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

setup() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_if_needed apt-get update -qq
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

# Configures with the given cmake options (kept in the build folder's cache) and builds.
build() {
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$build" --parallel
}

case "${1:-}" in
  run)
    shift
    setup
    build
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      exec "$build/app/korvex"
    fi
    echo "No display: running the console host instead (korvex-cli --help for its options)." >&2
    exec "$build/app/korvex-cli" "$@"
    ;;
  test)
    setup
    build -DKORVEX_WERROR=ON  # warnings are errors in the test build, as in CI
    # The long runs (label "long": scale tests, a million differential values) are CI's.
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600 -LE long
    ;;
  *)
    echo "usage: bash scripts/korvex.sh run [korvex-cli options] | test" >&2
    exit 64
    ;;
esac

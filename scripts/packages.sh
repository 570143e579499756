# The Debian packages Korvex needs, and the function that installs those missing; sourced by
# the scripts beside it, which use the lists.
# shellcheck shell=bash disable=SC2034

# What building and running need; the tests and benchmarks need the rest too.
run_packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev nlohmann-json3-dev
              liburing-dev libxxhash-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils
               fonts-dejavu-core fonts-dejavu-extra libxml2-utils python3 openbox
               desktop-file-utils man-db lintian shellcheck imagemagick fuse3 python3-fusepy f3
               fio openssh-server ansible-core nftables sudo)

# The Windows cross build: mingw-w64 with the posix thread model, and wine to run what it builds.
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64
                  googletest nlohmann-json3-dev libxxhash-dev python3)

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs those of the given packages that are missing.
setup() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    sudo_if_needed apt-get update -qq
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

#!/usr/bin/env bash
# Builds the window for Windows: Debian's Qt (its qt6-base source package) cross-built with
# mingw-w64 once into a cache folder, then korvex.exe against it, laid out in a folder with every
# DLL it needs, which runs on Windows or under wine:
#   bash scripts/windows-window.sh       makes build-windows-window/dist/korvex/
# KORVEX_WINDOW_BUILD_DIR sets the build folder; KORVEX_QT_MINGW the folder the cross-built Qt is
# kept in (${XDG_CACHE_HOME:-~/.cache}/korvex/qt6-mingw-VERSION), reused once complete.
# Qt's build takes most of the machine for a while; KORVEX_QT_JOBS sets its parallel jobs (one
# per core).
# Everything but the folder's name goes to standard error.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/packages.sh
source "$here/scripts/packages.sh"
build="${KORVEX_WINDOW_BUILD_DIR:-$here/build-windows-window}"
triple=x86_64-w64-mingw32

# The cross build's packages; Qt's build needs the host's Qt of the same version for its tools
# (moc, rcc, uic), and dpkg-source to unpack its source.
setup "${windows_packages[@]}" qt6-base-dev dpkg-dev xz-utils perl
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)  # e.g. 6.4.2+dfsg-10
qt_upstream=${qt_version%%+*}
qt="${KORVEX_QT_MINGW:-${XDG_CACHE_HOME:-$HOME/.cache}/korvex/qt6-mingw-$qt_upstream}"
stamp="$qt/korvex-complete"

# Fetches the qt6-base source of the host's Qt version with apt and unpacks it (with Debian's
# patches) into the given folder's src/, unless it is there from an earlier try. Debian's source
# list and the package lists are the folder's own, so the machine's apt configuration and package
# lists stay as they are.
fetch_qt_source() {
  local work=$1 apt="$1/apt"
  [ -d "$work/src" ] && return
  rm -rf "$apt"
  mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial"
  cat >"$apt/sources/debian-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  local options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
  apt-get "${options[@]}" -qq update >&2
  (cd "$work" && apt-get "${options[@]}" -qq source --download-only "qt6-base=$qt_version") >&2
  dpkg-source -x "$work"/qt6-base_*.dsc "$work/src.part" >/dev/null
  mv "$work/src.part" "$work/src"
}

# Cross-builds Qt Core, Gui, Widgets and Test with the windows platform plugin and installs it
# into $qt. Only what the window needs is built; Qt's bundled zlib, PCRE2, libpng, FreeType and
# HarfBuzz go into its DLLs, so they need no others. Tablet events are off, which this Qt's
# cross build needs; OpenGL stays on, as the windows plugin needs it.
build_qt() {
  local work="$build/qt-source"
  fetch_qt_source "$work"
  cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    --toolchain "$here/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_zstd=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF >&2
  # A long build: it yields to other work on the machine.
  nice -n 10 cmake --build "$work/build" --parallel "${KORVEX_QT_JOBS:-$(nproc)}" >&2
  cmake --install "$work/build" >/dev/null
  echo "$qt_version" >"$stamp"
  rm -rf "$work"
}

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$qt_version" ]; then
  echo "Qt for Windows: $qt" >&2
else
  start=$SECONDS
  build_qt
  echo "Qt for Windows built in $((SECONDS - start)) s into $qt" >&2
fi

# Korvex against it, through Qt's toolchain file, which finds the cross-built Qt and loads the
# mingw-w64 one. The programs use the C++ runtime's DLLs, as Qt's DLLs do, so that both share
# one runtime (its exceptions, its heap).
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  --toolchain "$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_EXE_LINKER_FLAGS="" -DKORVEX_WITH_UI=ON -DKORVEX_WITH_TESTS=OFF \
  -DKORVEX_WITH_BENCH=OFF -DKORVEX_WERROR=ON >/dev/null
cmake --build "$build" --parallel 4 --target korvex korvex-cli >&2

# The folder: the two programs, the windows platform plugin and Windows style, and every DLL
# these import that is Qt's or mingw-w64's (the rest are the system's). The settings and the
# results log of a run from the folder stay.
dist="$build/dist/korvex"
mkdir -p "$dist/platforms" "$dist/styles"
cp "$build/app/korvex.exe" "$build/app/korvex-cli.exe" "$dist/"
cp "$qt/plugins/platforms/qwindows.dll" "$dist/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dist/styles/"
dll_folders=("$qt/bin" "$(dirname "$("$triple-g++-posix" -print-file-name=libstdc++-6.dll)")"
             "/usr/$triple/lib")
pending=("$dist"/*.exe "$dist"/*/*.dll)
copied=()
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  while read -r name; do
    [[ " ${copied[*]} " == *" $name "* ]] && continue
    for folder in "${dll_folders[@]}"; do
      if [ -f "$folder/$name" ]; then
        cp "$folder/$name" "$dist/"
        copied+=("$name")
        pending+=("$dist/$name")
        break
      fi
    done
  done < <("$triple-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
echo "$dist"

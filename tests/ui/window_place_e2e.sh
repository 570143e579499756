#!/bin/sh
# The windows' placement under a real window manager, which frames a window only once it is
# mapped: the main window's frame centred on the screen, and the folder picker's frame at (120,60)
# with the screen's height less 180, at its first opening.
# Usage: window_place_e2e.sh KORVEX. Exits with 77 when Xvfb, xdotool, xwininfo, xprop or
# openbox is missing.
set -eu

for tool in Xvfb xdotool xwininfo xprop openbox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

korvex=$(realpath "$1")
work=$(mktemp -d)
display=:$((200 + $$ % 300))
xvfb='' wm='' pid=''
cleanup() {
  for p in $pid $wm $xvfb; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=disabled:
tries=0
until xwininfo -root >/dev/null 2>&1; do
  tries=$((tries + 1)); [ "$tries" -lt 100 ] || fail "no display"; sleep 0.1
done
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

cp "$korvex" "$work/korvex"
"$work/korvex" &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Korvex: Lumbrit$' | head -n 1)
[ -n "$wid" ] || fail "the window did not appear"
sleep 1

# The frame of a window: "x y width height", from its client area and the frame extents.
frame() {
  x=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
  w=$(xwininfo -id "$1" | sed -n 's/.*Width: *//p')
  h=$(xwininfo -id "$1" | sed -n 's/.*Height: *//p')
  # shellcheck disable=SC2046 # the four extents, split into the positional parameters
  set -- $(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo "$((x - $1)) $((y - $3)) $((w + $1 + $2)) $((h + $3 + $4))"
}

# shellcheck disable=SC2046 # x, y, width and height, split into the positional parameters
set -- $(frame "$wid")
[ "$3" -gt 794 ] || fail "the window has no frame: $*"
# Centred to the pixel: the space left and right (above and below) differ by at most one.
off_x=$(( $1 * 2 + $3 - 1024 )) off_y=$(( $2 * 2 + $4 - 768 ))
if [ "${off_x#-}" -gt 1 ] || [ "${off_y#-}" -gt 1 ]; then
  fail "the main window's frame is not centred: $*"
fi

# The temp path's Select...: the picker's frame at (120,60), 768 - 180 high.
xdotool mousemove --window "$wid" 690 60 click 1
picker=$(timeout 30 xdotool search --sync --onlyvisible --name '^Select Path$' | head -n 1)
[ -n "$picker" ] || fail "the picker did not appear"
# A busy window manager may report the frame late; the picker is placed again once it has.
tries=0
# shellcheck disable=SC2046 # as above
until set -- $(frame "$picker") && [ "$1 $2 $4" = "120 60 588" ]; do
  tries=$((tries + 1)); [ "$tries" -lt 50 ] || fail "the picker's frame is at $1,$2, $4 high: $*"
  sleep 0.1
done
echo "PASS"

# shellcheck shell=sh disable=SC2154 # work and pid are the sourcing script's
# Sourced by the window's end-to-end scripts: checking for the tools they need, moving onto a
# virtual X display, the end of the program and the work folder at exit, and waiting for a
# condition; starting the window. A script sets `work` and `pid` and traps EXIT with `cleanup`.

# Exits with 77 when a tool is missing.
require_tools() { # tool...
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

# Runs the script again with the arguments under xvfb-run, unless it runs there already. The
# virtual display has no session bus: say so, rather than have the toolkit look for one (a
# search whose buffer LeakSanitizer reports in sanitizer builds).
on_virtual_display() { # argument...
  if [ -z "${KORVEX_E2E_DISPLAY:-}" ]; then
    KORVEX_E2E_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
  fi
  export DBUS_SESSION_BUS_ADDRESS=disabled:
}

# Starts the window copied into the work folder and waits up to 30 seconds for its main window
# to show: sets `pid` and `wid`, the window's X id.
start_window() {
  "$work/korvex" &
  pid=$!
  # shellcheck disable=SC2034 # used by the sourcing script
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Korvex: Lumbrit$' | head -n 1)
  [ -n "$wid" ] || fail "the window did not appear"
}

cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*"
  exit 1
}

# Waits up to 60 seconds for the shell condition to hold.
wait_for() {
  tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || fail "timed out waiting for: $1"
    sleep 0.1
  done
}

# The option parsing the bench scripts share, sourced by them. A script sets `options` to triples
# of an option, the variable the word after it goes to and that variable's default, and `flags`
# to pairs of an option without a value and the function it runs, then calls parse_options "$@".
# --help prints the script's header comment; an unknown option prints it on standard error and
# exits 64.
# shellcheck shell=bash

options=()
flags=()

# The script's header comment: its second line up to `set -euo pipefail`, without the "# ".
usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
}

parse_options() {
  local i target
  for ((i = 0; i < ${#options[@]}; i += 3)); do
    printf -v "${options[i + 1]}" '%s' "${options[i + 2]}"
  done
  while [ $# -gt 0 ]; do
    [ "$1" != --help ] || { usage; exit 0; }
    target=""
    for ((i = 0; i < ${#options[@]}; i += 3)); do
      [ "$1" != "${options[i]}" ] || target=${options[i + 1]}
    done
    if [ -n "$target" ]; then
      printf -v "$target" '%s' "$2"
      shift 2
      continue
    fi
    for ((i = 0; i < ${#flags[@]}; i += 2)); do
      [ "$1" != "${flags[i]}" ] || target=${flags[i + 1]}
    done
    [ -n "$target" ] || { echo "$(basename "$0" .sh): unknown option $1" >&2; usage >&2; exit 64; }
    "$target"
    shift
  done
}

# What the bench scripts that compare whole runs share, sourced by them: test file sizes and
# files, a run's average rates and the medians of figures.
# shellcheck shell=bash

# A size in bytes from SIZE, SIZEK or SIZEM.
bytes() {
  case "$1" in
    *K) echo $(( ${1%K} * 1024 )) ;;
    *M) echo $(( ${1%M} * 1024 * 1024 )) ;;
    *) echo "$1" ;;
  esac
}

# A test file of SIZE random bytes at FILE, read once so that it is in the page cache as every
# run of the comparison finds it.
cached_test_file() { # file size
  head -c "$(bytes "$2")" /dev/urandom >"$1"
  cat "$1" >/dev/null
}

# The average rates (MB/s) of a run's lines on stdin, one per line, in the run's order.
average_rates() {
  grep ' average: ' | sed -E 's/.*\(([0-9.,E+-]+)MB\/s\).*/\1/' | tr -d ',' |
    awk '{ printf "%.2f\n", $1 }'
}

# The median of the numbers on stdin, one per line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The median over the rounds 1 to $rounds of line LINE of the files PREFIX.1, PREFIX.2...
round_median() { # prefix line
  for r in $(seq "$rounds"); do sed -n "${2}p" "$1.$r"; done | median
}

# What the bench scripts that compare whole runs share, sourced by them: test file sizes, a
# run's average rates and the median of a column of figures.

# A size in bytes from SIZE, SIZEK or SIZEM.
bytes() {
  case "$1" in
    *K) echo $(( ${1%K} * 1024 )) ;;
    *M) echo $(( ${1%M} * 1024 * 1024 )) ;;
    *) echo "$1" ;;
  esac
}

# The average rates (MB/s) of a run's lines on stdin, one per line, in the run's order.
average_rates() {
  grep ' average: ' | sed -E 's/.*\(([0-9.,E+-]+)MB\/s\).*/\1/' | tr -d ',' |
    awk '{ printf "%.2f\n", $1 }'
}

# The median of the numbers on stdin, one per line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

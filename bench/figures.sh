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

# The median of the numbers on stdin and its 95 % interval, the k-th lowest and the k-th highest
# with k the largest for which the binomial (n, 1/2) puts at least 95 % between them (order
# statistics: no assumption on the numbers' distribution), then the lowest and the highest:
# "median low high lowest highest". With fewer than 6 numbers the interval is the whole range.
median_interval() {
  sort -g | awk '{ v[NR] = $1 }
    END {
      n = NR; k = 1
      for (j = 1; 2 * j <= n; j++) {
        p = 0; c = 1  # c: n choose i, from i = 0 on
        for (i = 0; i <= n; i++) { if (i >= j && i <= n - j) p += c; c = c * (n - i) / (i + 1) }
        if (p / 2 ^ n >= 0.95) k = j
      }
      m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      print m, v[k], v[n + 1 - k], v[1], v[n]
    }'
}

# The CPUs of a list in taskset's form ("6,7" or "2-5"), one per line.
list_cpus() { # list
  tr ',' '\n' <<<"$1" | awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }'
}

# Every CPU of the machine but those of the list, as a list.
other_cpus() { # list
  seq 0 $(($(nproc --all) - 1)) | grep -vxF -f <(list_cpus "$1") | paste -sd,
}

# The time the CPUs of the list were busy since boot, in clock ticks (/proc/stat: all but idle
# and iowait).
cpu_busy_ticks() { # list
  awk 'NR == FNR { taken["cpu" $1] = 1; next }
       $1 in taken { for (i = 2; i <= NF; i++) if (i != 5 && i != 6) t += $i }
       END { print t }' <(list_cpus "$1") /proc/stat
}

# A process's CPU time so far (all its threads, the ended ones too), in clock ticks.
process_ticks() { # pid
  awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

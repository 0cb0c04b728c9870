#!/usr/bin/env bash
# Runs one benchmark program once at its smallest size: the first instance of
# each of its benchmarks, a single repetition of a short minimum time. It
# fails when the program crashes, hangs past the limit or exits non-zero, so
# a bench that no longer runs to its end is found by the tests, not by the
# next person who wants its figures.
#   scripts/run-bench.sh BENCH [SECONDS]
set -uo pipefail
bench=$1
limit=${2:-240}
[ -x "$bench" ] || { echo "run-bench: $bench is not a program" >&2; exit 2; }

# A family's instances are listed smallest first; its name is the part before
# the first argument ("BM_X/64/real_time" is family BM_X).
filter=$("$bench" --benchmark_list_tests 2>/dev/null | awk -F/ '
  { fam = $1; if (!(fam in seen)) { seen[fam] = 1; gsub(/[][().*+?^$|{}\\]/, "\\\\&"); out = out (out ? "|" : "") "^" $0 "$" } }
  END { print out }')
if [ -z "$filter" ]; then
  echo "run-bench: $bench lists no benchmark" >&2
  exit 1
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
timeout --kill-after=10 "$limit" "$bench" --benchmark_filter="$filter" --benchmark_min_time=0.01 \
  --benchmark_repetitions=1 --benchmark_format=console 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
# A benchmark that gave up (SkipWithError) measured nothing.
if [ "$rc" -eq 0 ] && grep -q "ERROR OCCURRED" "$out"; then
  echo "run-bench: $(basename "$bench") reported an error" >&2
  rc=1
fi
if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
  echo "run-bench: $(basename "$bench") did not end within ${limit} s" >&2
elif [ "$rc" -ne 0 ]; then
  echo "run-bench: $(basename "$bench") ended with status $rc" >&2
fi
exit "$rc"

#!/usr/bin/env bash
# The random-input soak of the started program: kivapp, built with the
# toolkit under ASan and UBSan, gets seeded random clicks, double clicks,
# drags, shortcuts, typed words, menu picks, pop-up clicks on boxes still
# being typed into and window closes (scripts/soak_driver.cpp) for
# a budget of seconds per seed, each seed on a private virtual display and in
# a scratch home, over a copy of an example document. A run fails on a
# crash, a sanitizer report, a program that stops answering X events for
# 5 s, or one that does not end within 10 s of SIGTERM. Each seed's event
# log stays in its folder, and a failure prints the command that replays it.
#
#   scripts/soak-gui.sh [--build DIR] [--seconds S] [--seeds "1 2 3"]
#                       [--document FILE] [--no-double-clicks] [--out DIR]
#   scripts/soak-gui.sh --replay SOAKDIR/seed-N/events.log [--build DIR]
#
# The build folder holds kivapp and the user story suite configured with
# -DKIV_SANITIZE=address,undefined (`make soak` makes it); the stories of
# `sanitized_stories` run first, against that kivapp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build=$root/build-soak
seconds=60
seeds="1 2 3"
documents=()
replay=
doubles=
out=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --document) documents+=("$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"); shift 2 ;;
    --replay) replay=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --no-double-clicks) doubles=--no-double-clicks; shift ;;
    --out) mkdir -p "$2"; out=$(cd "$2" && pwd); shift 2 ;;
    --one) shift; break ;; # inner mode, under the display: seed document folder
    *) echo "soak-gui: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ ${#documents[@]} -gt 0 ] || documents=("$root/examples/lists.kivpat" "$root/examples/nested_scale.kivpat")
[ -n "$out" ] || out=$build/soak
driver=$build/soak_driver

# ---------------------------------------------------------------- one seed
# Runs under the display that with-display.sh made; the verdict is the exit
# code and the last lines of standard output. When the random user quits the
# program (a menu's Quit, say) before the budget is spent, it starts again
# with the next round's seed; each round keeps its own logs.
ended() { # pid: gone, or ended and not yet reaped
  ! kill -0 "$1" 2>/dev/null || [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" = Z ]
}

round() { # seed document folder round seconds [replay log]
  local seed=$1 document=$2 dir=$3 n=$4 budget=$5 replaylog=${6:-}
  rm -rf "$dir/home" "$dir/work"
  mkdir -p "$dir/home" "$dir/work"
  cp "$document" "$dir/work/"
  local doc
  doc=$dir/work/$(basename "$document")
  (
    cd "$dir/work"
    export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_CACHE_HOME=$dir/home/.cache
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export LSAN_OPTIONS=suppressions=$root/scripts/soak-lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    exec "$build/kivapp" "$doc"
  ) >"$dir/kivapp-$n.log" 2>&1 &
  local pid=$!
  local driven=0 began=$SECONDS
  if [ -n "$replaylog" ]; then
    "$driver" --pid "$pid" --seed "$seed" --log "$dir/events-$n.log" --replay "$replaylog" \
      >"$dir/driver-$n.log" 2>&1 || driven=$?
  else
    "$driver" --pid "$pid" --seed "$seed" --seconds "$budget" --log "$dir/events-$n.log" $doubles \
      >"$dir/driver-$n.log" 2>&1 || driven=$?
  fi
  local verdict= early=
  # The driver stops before its time when the program quit itself; it reads
  # a program not yet reaped as ended, which kill -0 still finds, so the
  # program is given time to be gone before the round is judged. Under the
  # sanitizers a quit takes seconds (the leak check runs at the end); one
  # not yet gone would be taken for a round that used its whole budget,
  # and the seed would end there.
  if [ -z "$replaylog" ] && [ $(( SECONDS - began )) -lt "$budget" ]; then
    for _ in $(seq 1 300); do
      ended "$pid" && break
      sleep 0.1
    done
  fi
  ended "$pid" && early=1
  [ "$driven" = 3 ] && verdict="the program stopped answering X events for 5 s"
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      [ -n "$verdict" ] || verdict="the program did not end within 10 s of SIGTERM"
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  local code=0
  wait "$pid" 2>/dev/null || code=$?
  if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|UndefinedBehaviorSanitizer' "$dir/kivapp-$n.log"; then
    verdict="a sanitizer report: $(grep -m1 -E 'ERROR: |runtime error:' "$dir/kivapp-$n.log")"
  elif [ -z "$verdict" ] && [ "$code" != 0 ]; then
    verdict="the program ended with status $code$([ "$code" -gt 128 ] && echo " (signal $((code - 128)))")"
  fi
  if [ -n "$verdict" ]; then
    echo "FAIL: $verdict"
    echo "-- the program's last lines ($dir/kivapp-$n.log):"
    tail -n 60 "$dir/kivapp-$n.log"
    echo "-- the last events ($dir/events-$n.log):"
    tail -n 8 "$dir/events-$n.log"
    echo "   replay: scripts/soak-gui.sh --build $build --replay $dir/events-$n.log"
    return 1
  fi
  rm -rf "$dir/home" "$dir/work"
  if [ -n "$early" ]; then
    echo "   round $n: the program quit itself after $(tail -n 1 "$dir/driver-$n.log")"
    return 4
  fi
}

one() { # seed document folder [replay log]
  local seed=$1 document=$2 dir=$3 replaylog=${4:-}
  if [ -n "$replaylog" ]; then
    local rc=0
    round "$seed" "$document" "$dir" 0 0 "$replaylog" || rc=$?
    return $rc
  fi
  local n=0 began=$SECONDS rc events=0 left
  while :; do
    left=$(( seconds - (SECONDS - began) ))
    [ "$left" -gt 0 ] || break
    rc=0
    round $(( seed * 1000 + n )) "$document" "$dir" "$n" "$left" || rc=$?
    events=$(( events + $(awk '/events in/ {s += $1} END {print s + 0}' "$dir/driver-$n.log") ))
    [ "$rc" = 0 ] && break
    [ "$rc" = 4 ] || return 1
    n=$(( n + 1 ))
  done
  local took=$(( SECONDS - began ))
  echo "ok: $events events in ${took} s ($(( events / (took > 0 ? took : 1) )) per second), $(( n + 1 )) round(s)"
}

if [ "${1:-}" != "" ] && [ "${KIV_SOAK_INNER:-}" = 1 ]; then
  one "$@"
  exit $?
fi

# ---------------------------------------------------------------- every seed
if [ ! -x "$build/kivapp" ]; then
  echo "soak-gui: no $build/kivapp (configure it with -DKIV_SANITIZE=address,undefined and build kivapp)" >&2
  exit 2
fi
mkdir -p "$out"
if [ ! -x "$driver" ] || [ "$root/scripts/soak_driver.cpp" -nt "$driver" ]; then
  c++ -std=c++17 -O2 -Wall -Wextra -Werror "$root/scripts/soak_driver.cpp" -lXtst -lX11 -o "$driver"
fi
export KIV_SOAK_INNER=1
failed=0
# The user stories whose fault only the sanitizers show, against this
# build's kivapp: the folder's own story suite (built with the sanitizers
# too) starts it and drives it through the X server.
sanitized_stories=EveryLine.AMagnifierShownAndHiddenLeavesNothingThatANewWindowReads
if [ -z "$replay" ]; then
  if [ ! -x "$build/app_user_stories_gui_test" ]; then
    echo "soak-gui: no $build/app_user_stories_gui_test (configure with -DKIV_BUILD_TESTS=ON and build it)" >&2
    exit 2
  fi
  echo "-- the stories under the sanitizers: $sanitized_stories"
  if ! (
    cd "$root"
    export KIV_STORY_KIVAPP=$build/kivapp KIV_TEST_DATA=$root/tests/data
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    scripts/with-display.sh "$build/app_user_stories_gui_test" --gtest_filter="$sanitized_stories" \
      >"$out/stories.log" 2>&1
  ); then
    echo "FAIL: a story under the sanitizers ($out/stories.log):"
    tail -n 60 "$out/stories.log"
    failed=1
  fi
fi
if [ -n "$replay" ]; then
  head=$(head -n 1 "$replay")
  seed=$(echo "$head" | awk '{print $4}')
  document=$(cat "$(dirname "$replay")/document" 2>/dev/null || echo "${documents[0]}")
  dir=$out/replay-$(date +%s)
  echo "-- replaying $replay over $(basename "$document")"
  "$root/scripts/with-display.sh" "$0" --build "$build" --one "$seed" "$document" "$dir" "$replay" || failed=1
  exit $failed
fi
i=0
for seed in $seeds; do
  document=${documents[$(( i % ${#documents[@]} ))]}
  i=$(( i + 1 ))
  dir=$out/seed-$seed
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "$document" >"$dir/document"
  echo "-- seed $seed, ${seconds}s over $(basename "$document")"
  if ! "$root/scripts/with-display.sh" "$0" --build "$build" --seconds "$seconds" $doubles --one "$seed" "$document" "$dir"; then
    failed=1
  fi
done
exit $failed

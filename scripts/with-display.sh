#!/usr/bin/env bash
# Runs a command under a private virtual X display (the GUI suites and the
# program's own window tests). No window manager runs there, so the atoms
# that the toolkit asks for are made first; otherwise every property call
# logs an error. The display goes away with the command.
#   scripts/with-display.sh [--plain] COMMAND...
# --plain gives the display a plain virtual server gives: no atom made
# first, and a server that resets when its last client goes. The benches
# run there, so that a program which needs the atoms made for it is found.
set -euo pipefail
plain=
reset=-noreset
if [ "${1:-}" = "--plain" ]; then
  plain=1
  reset=-reset
  shift
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-display: Xvfb is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi
# The display number is chosen from a range well above :0, because programs
# that run without a display fall back to :0: a suite of ours ending there
# would take such a program down with it.
xpid=
# The toolkit paints through shared-memory segments that only its images'
# destructors remove: a program killed or ending with its windows open
# leaves them behind, and once the system's table of segments is full every
# toolkit program on the machine fails to paint (BadMatch on X_PutImage).
# The segments this run made, now attached to nothing and whose maker has
# gone, go with the display.
segments() { ipcs -m 2>/dev/null | awk '$2 ~ /^[0-9]+$/ {print $2}' | sort; }
before=$(segments || true)
drop_left_segments() {
  local id cpid
  # Each unattached segment's id, then the pid of its maker.
  join <(ipcs -m 2>/dev/null | awk '$2 ~ /^[0-9]+$/ && $6 == 0 {print $2}' | sort) \
       <(ipcs -m -p 2>/dev/null | awk '$1 ~ /^[0-9]+$/ {print $1, $3}' | sort) |
  while read -r id cpid; do
    grep -qx "$id" <<<"$before" && continue
    kill -0 "$cpid" 2>/dev/null && continue
    ipcrm -m "$id" 2>/dev/null || true
  done
}
finish() {
  if [ -n "$xpid" ]; then
    kill $xpid 2>/dev/null || true
    wait $xpid 2>/dev/null || true
  fi
  drop_left_segments || true
}
trap finish EXIT
# Each try draws a number of its own from a wide range: suites that tried
# neighbouring numbers one after the other met again at every next number
# once they had met, and a dozen of them queued for minutes.
for i in $(seq 0 199); do
  n=$(( 100 + (RANDOM % 30000) ))
  [ -e "/tmp/.X$n-lock" ] && continue
  # Keys repeat only after 30 s: on a loaded machine the release of a key
  # sent as one press and release can come late enough for the server to
  # repeat it, and a repeated Ctrl+W closes a second window.
  Xvfb ":$n" -screen 0 1280x800x24 -ardelay 30000 -arinterval 30000 -nolisten tcp $reset 2>/dev/null &
  xpid=$!
  # Two suites starting at once may pick the same number: the display is
  # ours only when the server's lock names our server, not merely when a
  # socket is there (the other server's) while ours has yet to give up.
  ours() { [ -S "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xpid" ]; }
  for _ in $(seq 1 250); do
    ours && break
    kill -0 $xpid 2>/dev/null || break
    sleep 0.02
  done
  if ours && kill -0 $xpid 2>/dev/null; then
    break
  fi
  kill $xpid 2>/dev/null || true
  wait $xpid 2>/dev/null || true
  xpid=
done
if [ -z "$xpid" ]; then
  echo "with-display: the virtual display did not start" >&2
  exit 2
fi
export DISPLAY=":$n"
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
            _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN \
            _NET_FRAME_EXTENTS _NET_WORKAREA _MOTIF_WM_HINTS _NET_WM_ALLOWED_ACTIONS \
            _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO; do
  [ -n "$plain" ] || xprop -root -f _SEED 32a -set _SEED "$atom" 2>/dev/null || true
done
"$@"

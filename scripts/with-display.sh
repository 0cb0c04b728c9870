#!/usr/bin/env bash
# Runs a command under a private virtual X display (the GUI suites and the
# program's own window tests). No window manager runs there, so the atoms
# that the toolkit asks for are made first; otherwise every property call
# logs an error. The display goes away with the command.
set -euo pipefail
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-display: Xvfb is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
xpid=$!
trap 'kill $xpid 2>/dev/null || true; wait $xpid 2>/dev/null || true; rm -f "$fdfile"' EXIT
for _ in $(seq 1 200); do
  [ -s "$fdfile" ] && break
  sleep 0.02
done
if [ ! -s "$fdfile" ]; then
  echo "with-display: the virtual display did not start" >&2
  exit 2
fi
export DISPLAY=":$(head -n1 "$fdfile")"
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
            _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN \
            _NET_FRAME_EXTENTS _NET_WORKAREA _MOTIF_WM_HINTS _NET_WM_ALLOWED_ACTIONS \
            _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO; do
  xprop -root -f _SEED 32a -set _SEED "$atom" 2>/dev/null || true
done
"$@"

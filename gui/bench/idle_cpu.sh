#!/usr/bin/env bash
# CPU time a window uses while sitting still in a real X11 window: starts Xvfb, runs the given
# program on it, and reports the process's CPU seconds over a measuring window.
# Usage: gui/bench/idle_cpu.sh PROGRAM [SECONDS=10] [DISPLAY_NUMBER=93]
# Target: a window whose only change is a small animation costs at most 5 % of one core.
# The kit gallery (typing dots and a spinner), on the build machine loaded by other builds:
#   Debug: 37-40 % before paced paint frames, 12-14 % after (with the rounded-clip skip);
#   release: 13-16 % after; 14.5-18.7 % -> 4.6-5.0 % (met) once damage passes stop setting
#   rounded clips that lie away from the repainted rectangle (measured side by side, load 17-35;
#   one run in ten read 14 %, likely start-up spilling past the 3 s wait on the loaded machine).
set -euo pipefail
prog=$1 secs=${2:-10} dnum=${3:-93}
Xvfb ":$dnum" -screen 0 1400x900x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "${app:-}" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=":$dnum" QT_QPA_PLATFORM=xcb "$prog" >/dev/null 2>&1 &
app=$!
sleep 3  # start-up and first frames are not the idle cost
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
t0=$(ticks)
sleep "$secs"
t1=$(ticks)
hz=$(getconf CLK_TCK)
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$secs" -v p="$prog" \
  'BEGIN { printf "%s: %.2f s CPU over %d s = %.1f %% of one core\n", p, d / hz, s, 100 * d / hz / s }'

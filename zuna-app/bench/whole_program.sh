#!/bin/bash
# The whole program as a user meets it: tavro-zuna on its own X server (Xvfb, so software
# rendering only), against the loopback fake backend through scripts/demo.
#
#   zuna-app/bench/whole_program.sh [gate|demo ...]     (default: gate demo)
#
#   gate  a fresh data folder: no identity, the account gate (DEMO_FRESH=1)
#   demo  the demo session: signed in, a chat open, a call ringing
#
# For each case and run: first window (program start to the map of its first top-level window,
# seen as the X event by first_map.c), resident memory after 8 s (VmRSS), CPU from 8 s to 18 s
# (utime + stime of all threads, as a share of one core), thread count at 8 s, and whether
# Mesa's LLVM, an OpenGL driver and FFmpeg (the decoder's module) are mapped at 8 s ("GL" is a
# driver: a vendor library behind the dispatch libraries libGLX/libEGL/libOpenGL, which Qt's GUI
# library itself links, so they are always mapped and not counted). RUNS=3 by
# default; BUILD_DIR=build/dev by default (say which in figures).
# THREADS=1 also lists the threads by name at 8 s and each thread's CPU from 8 to 18 s (threads
# that ended in between are summed as "ended"); SMAPS=DIR keeps each run's smaps at 8 s.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-build/dev}
case $BUILD_DIR in /*) ;; *) BUILD_DIR="$root/$BUILD_DIR" ;; esac
RUNS=${RUNS:-3}
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(gate demo)

for need in "$BUILD_DIR/zuna-app/tavro-zuna" "$BUILD_DIR/tools/fake-backend/zuna-fake-backend"; do
  [ -x "$need" ] || { echo "whole_program: $need is not built" >&2; exit 2; }
done

work=$(mktemp -d /tmp/zuna-whole-program.XXXXXX)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cc -O1 -o "$work/first_map" "$root/zuna-app/bench/first_map.c" -lxcb

# Stands in front of the program in scripts/demo: the start time, then the pid (whose file
# appearing says both are there), then exec (the pid stays the program's).
cat >"$work/launch" <<EOF
#!/bin/bash
date +%s%N >"$work/start"
echo \$\$ >"$work/pid.tmp" && mv "$work/pid.tmp" "$work/pid"
exec "\$@"
EOF
chmod +x "$work/launch"

# A fresh X server per run: nothing of the last run (windows, selections) is left.
start_xvfb() {
  exec 3<> <(:)
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  local n=""
  # A loaded machine may take seconds to start the server.
  for _ in $(seq 1 300); do
    read -t 0.1 -r n <&3 && break
    kill -0 "$xvfb" 2>/dev/null || break
  done
  exec 3<&-
  [ -n "$n" ] || { echo "whole_program: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }
  export DISPLAY=":$n"
}

stop_xvfb() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
}

ticks() {  # utime + stime of a process, in clock ticks
  # Field 2 (the name) may hold spaces: cut after its closing parenthesis.
  local s
  s=$(cat "/proc/$1/stat")
  s=${s##*) }
  set -- $s
  echo $((${12} + ${13}))
}

task_ticks() {  # per thread of a process: tid, ticks, name
  local t s name
  for t in /proc/"$1"/task/*; do
    s=$(cat "$t/stat" 2>/dev/null) || continue
    name=${s#*(}; name=${name%)*}
    s=${s##*) }
    set -- $s
    echo "${t##*/} $((${12} + ${13})) ${name// /_}"
  done
}

hz=$(getconf CLK_TCK)
declare -A rows

one_run() {  # case
  local kind=$1 demo_pid app first rss threads t8 t18 llvm gl av
  rm -f "$work/pid" "$work/start"
  start_xvfb
  "$work/first_map" "$work/pid" 20 >"$work/map" &
  local watcher=$!
  # Wait for the watcher to listen before anything can map.
  for _ in $(seq 1 100); do grep -q ready "$work/map" 2>/dev/null && break; sleep 0.02; done

  local fresh=0
  [ "$kind" = gate ] && fresh=1
  DEMO_FRESH=$fresh DEMO_LAUNCHER="$work/launch" BUILD_DIR="$BUILD_DIR" \
    bash "$root/scripts/demo" >"$work/$kind.log" 2>&1 &
  demo_pid=$!
  for _ in $(seq 1 200); do [ -s "$work/pid" ] && break; sleep 0.05; done
  app=$(cat "$work/pid")
  local started
  started=$(cat "$work/start")

  wait "$watcher" || true
  first=$(sed -n 2p "$work/map")
  local since=$(( ($(date +%s%N) - started) / 1000000 ))
  sleep "$(awk -v s="$since" 'BEGIN { d = (8000 - s) / 1000; print (d > 0 ? d : 0) }')"
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$app/status")
  threads=$(awk '/^Threads/ { print $2 }' "/proc/$app/status")
  t8=$(ticks "$app")
  llvm=no
  grep -q 'libLLVM' "/proc/$app/maps" && llvm=yes
  gl=no
  grep -Eq 'libGLX_|libEGL_|_dri\.so|libgallium|swrast' "/proc/$app/maps" && gl=yes
  av=no
  grep -q 'libavcodec' "/proc/$app/maps" && av=yes
  # SMAPS=DIR keeps each run's /proc/PID/smaps at 8 s there (the MiB per mapping).
  if [ -n "${SMAPS:-}" ]; then
    mkdir -p "$SMAPS"
    cat "/proc/$app/smaps" >"$SMAPS/$kind-$(date +%s%N).smaps"
  fi
  if [ "${THREADS:-0}" = 1 ]; then
    echo "threads of the $kind at 8 s:"
    cat /proc/"$app"/task/*/comm | sort | uniq -c | sort -rn | sed 's/^/   /'
    task_ticks "$app" >"$work/tasks8"
  fi
  sleep 10
  t18=$(ticks "$app")
  if [ "${THREADS:-0}" = 1 ]; then
    task_ticks "$app" >"$work/tasks18"
    echo "CPU of the $kind's threads from 8 to 18 s (% of one core):"
    awk -v hz="$hz" -v total=$((t18 - t8)) '
      FNR == NR { before[$1] = $2; next }
      { d = $2 - ($1 in before ? before[$1] : 0); seen += d
        if (d > 0) printf "   %-16s %5.2f\n", $3, 100 * d / hz / 10 }
      END { if (total > seen) printf "   %-16s %5.2f\n", "ended", 100 * (total - seen) / hz / 10 }
    ' "$work/tasks8" "$work/tasks18"
  fi

  kill -TERM "$app" 2>/dev/null || true
  wait "$demo_pid" 2>/dev/null || true
  stop_xvfb

  local ms="-"
  [ -n "$first" ] && ms=$(( (first - started) / 1000000 ))
  local cpu
  cpu=$(awk -v d=$((t18 - t8)) -v hz="$hz" 'BEGIN { printf "%.1f", 100 * d / hz / 10 }')
  printf '%-5s  %6s ms  %6.1f MiB  %5s %%  %3s threads  LLVM %-3s  GL %-3s  FFmpeg %s\n' \
    "$kind" "$ms" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$cpu" "$threads" "$llvm" "$gl" "$av"
}

printf '%s, %s runs, %s\n' "$(basename "$BUILD_DIR")" "$RUNS" "$(date -u +%FT%TZ)"
printf '%-5s  %9s  %10s  %7s  %11s\n' case "first win" RSS@8s "CPU 8-18s" threads
for kind in "${cases[@]}"; do
  case $kind in gate | demo) ;; *) echo "whole_program: unknown case $kind" >&2; exit 2 ;; esac
  for _ in $(seq 1 "$RUNS"); do one_run "$kind"; done
done

#!/usr/bin/env bash
# What the music light costs: ivractl's CPU time while it streams the
# simulated keyboard's lights, once with a fixed effect (3, breathing) and
# once with the music effect (29) capturing the default output's monitor
# while a tone plays, in % of one core (median of several runs), and their
# ratio. It also counts the sound server's capture streams during each: the
# fixed effect must open none, the music effect one.
#
# Everything runs in a private folder: a PulseAudio daemon of its own with a
# null sink as the default output and a 1 kHz tone playing into it.
#
#   bench/music-light-cpu.sh [-n RUNS] [-t SECONDS] [BUILD_DIR]
#
#   BUILD_DIR  the build with bin/ivractl (default build/release)
#   -n RUNS    runs per effect (default 3)
#   -t SECONDS measured interval per run (default 10)
#
# The goal: the music effect costs at most twice the fixed one.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs=3
seconds=10
while getopts "n:t:h" opt; do
  case "$opt" in
    n) runs="$OPTARG" ;;
    t) seconds="$OPTARG" ;;
    h) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="${1:-$root/build/release}"
ivractl="$build/bin/ivractl"
[ -x "$ivractl" ] || { echo "music-light-cpu: $ivractl is missing (build it first)" >&2; exit 2; }
for tool in pulseaudio pactl; do
  command -v "$tool" >/dev/null || { echo "music-light-cpu: $tool is not installed (scripts/install-deps.sh)" >&2; exit 2; }
done

work="$(mktemp -d /tmp/ivra-music-bench.XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$work/run" HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse-bench"
cat > "$work/default.pa" <<PA
load-module module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse-bench auth-anonymous=1
load-module module-null-sink sink_name=bench_output
set-default-sink bench_output
load-module module-sine sink=bench_output frequency=1000
PA
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit -F "$work/default.pa" >"$work/pulse.log" 2>&1 &
pids+=($!)
deadline=$((SECONDS + 10))
until pactl info >/dev/null 2>&1; do
  [ $SECONDS -lt $deadline ] || { echo "music-light-cpu: PulseAudio did not start:" >&2; cat "$work/pulse.log" >&2; exit 1; }
  sleep 0.1
done

# CPU time of a process in nanoseconds (all its threads).
cpu_ns() {
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r run _ < "$t" 2>/dev/null || continue
    total=$((total + run))
  done
  echo "$total"
}

# One run: "PERCENT CAPTURE_STREAMS".
measure() {
  local args="$1"
  # shellcheck disable=SC2086
  "$ivractl" --simulate keyboard light stream $args --for-ms $(((seconds + 3) * 1000)) >"$work/stream.log" 2>&1 &
  local app=$!
  pids+=($app)
  sleep 2
  local streams c0 c1
  streams=$(pactl list short source-outputs | wc -l)
  c0=$(cpu_ns "$app")
  sleep "$seconds"
  c1=$(cpu_ns "$app")
  wait "$app" 2>/dev/null || true
  awk -v c=$((c1 - c0)) -v s="$seconds" -v n="$streams" 'BEGIN { printf "%.2f %d\n", c / s / 1e7, n }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A cpu streams
for state in fixed music; do
  args="--effect 3"
  [ "$state" = music ] && args="--effect 29 --source default"
  results=()
  for ((run = 1; run <= runs; run++)); do results+=("$(measure "$args")"); done
  cpu[$state]=$(printf '%s\n' "${results[@]}" | cut -d' ' -f1 | median)
  streams[$state]=$(printf '%s\n' "${results[@]}" | cut -d' ' -f2 | sort -n | tail -1)
  printf '%-6s ivractl %6s %% of a core, capture streams %s  (each run: %s)\n' "$state" "${cpu[$state]}" \
    "${streams[$state]}" "$(printf '%s\n' "${results[@]}" | cut -d' ' -f1 | tr '\n' ' ')"
done
awk -v m="${cpu[music]}" -v f="${cpu[fixed]}" -v sf="${streams[fixed]}" -v sm="${streams[music]}" 'BEGIN {
  r = f > 0 ? m / f : 0
  printf "music costs %.2f x the fixed effect (goal: at most 2): %s\n", r, r <= 2 ? "met" : "not met"
  printf "capture while the fixed effect shows: %d stream(s) (goal: none): %s\n", sf, sf == 0 ? "met" : "not met"
  printf "capture while the music effect shows: %d stream(s)\n", sm
}'

#!/usr/bin/env bash
# What the headset's equaliser costs: the program's CPU time while a tone
# plays through the default output, with the equaliser off (a flat curve:
# no filter, the tone goes straight to the headset's sink) and on (preset 1:
# the filter chain runs inside the program and is the default output), in %
# of one core, median of several runs, and the difference. The PipeWire
# daemon's own time is printed beside it.
#
# Everything runs in private folders: a session bus, PipeWire and WirePlumber
# of their own with null devices standing in for the headset's sink and
# source (named to the program by IVRA_AUDIO_SINK/SOURCE), the program with
# a simulated headset and the real sound system (--audio real) on Qt's
# offscreen platform.
#
#   bench/audio-eq-cpu.sh [-n RUNS] [-t SECONDS] [BUILD_DIR]
#
#   BUILD_DIR  the build with bin/ivra-wireless-manager and bin/ivractl
#              (default build/release)
#   -n RUNS    runs per state (default 3)
#   -t SECONDS measured interval per run (default 10)
#
# The goal: on costs at most 1 % of a core more than off.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs=3
seconds=10
while getopts "n:t:h" opt; do
  case "$opt" in
    n) runs="$OPTARG" ;;
    t) seconds="$OPTARG" ;;
    h) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="${1:-$root/build/release}"
program="$build/bin/ivra-wireless-manager"
ivractl="$build/bin/ivractl"
for tool in "$program" "$ivractl"; do
  [ -x "$tool" ] || { echo "audio-eq-cpu: $tool is missing (build it first)" >&2; exit 2; }
done
for tool in pipewire wireplumber pw-play pw-metadata dbus-daemon python3; do
  command -v "$tool" >/dev/null || { echo "audio-eq-cpu: $tool is not installed (scripts/install-deps.sh)" >&2; exit 2; }
done

work="$(mktemp -d /tmp/ivra-audio-bench.XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$work/run" HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" "$XDG_STATE_HOME" "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" \
  "$XDG_CONFIG_HOME/wireplumber/main.lua.d" "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d"
chmod 700 "$XDG_RUNTIME_DIR"
cat > "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/50-bench-headset.conf" <<'CONF'
context.objects = [
  { factory = adapter args = { factory.name = support.null-audio-sink node.name = "bench_headset_sink"
    node.description = "Bench headset" media.class = "Audio/Sink" audio.position = [ FL FR ] } }
  { factory = adapter args = { factory.name = support.null-audio-sink node.name = "bench_headset_source"
    node.description = "Bench headset microphone" media.class = "Audio/Source/Virtual" audio.position = [ MONO ] } }
]
CONF
echo 'alsa_monitor.enabled = false v4l2_monitor.enabled = false libcamera_monitor.enabled = false' \
  > "$XDG_CONFIG_HOME/wireplumber/main.lua.d/51-bench-no-devices.lua"
echo 'bluez_monitor.enabled = false' > "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/51-bench-no-devices.lua"

export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$work/dbus.log" 2>&1 &
pids+=($!)
pipewire >"$work/pipewire.log" 2>&1 &
pipewire_pid=$!
pids+=($pipewire_pid)
wireplumber >"$work/wireplumber.log" 2>&1 &
pids+=($!)

# Waits up to 10 s for a condition (a command that succeeds).
await() {
  local deadline=$((SECONDS + 10))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
default_sink() { pw-metadata 0 default.configured.audio.sink 2>/dev/null | grep -o '"name":"[^"]*"' | cut -d'"' -f4; }
default_audio_sink() { pw-metadata 0 default.audio.sink 2>/dev/null | grep -o '"name":"[^"]*"' | cut -d'"' -f4; }
sink_is() { [ "$(default_audio_sink)" = "$1" ]; }
await sink_is bench_headset_sink || { echo "audio-eq-cpu: PipeWire did not start:" >&2; tail "$work"/*.log >&2; exit 1; }

# A 1 kHz tone, stereo, 48 kHz, long enough for every run.
python3 - "$work/tone.wav" $((seconds + 20)) <<'PY'
import math, struct, sys, wave
path, length = sys.argv[1], int(sys.argv[2])
rate = 48000
frame = bytearray()
one = b"".join(struct.pack("<hh", s, s) for s in (int(8000 * math.sin(2 * math.pi * 1000 * n / rate)) for n in range(48)))
with wave.open(path, "wb") as out:
    out.setnchannels(2); out.setsampwidth(2); out.setframerate(rate)
    out.writeframes(one * (rate // 48) * length)
PY

# CPU time of a process in nanoseconds (all its threads).
cpu_ns() {
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r run _ < "$t" 2>/dev/null || continue
    total=$((total + run))
  done
  echo "$total"
}

# One run: "PROGRAM_PERCENT DAEMON_PERCENT".
measure() {
  local preset="$1" data="$work/data-$2"
  rm -rf "$data"; mkdir -p "$data"
  export XDG_DATA_HOME="$data"
  # The profile's equaliser choice, set as a user would with ivractl; the
  # program applies it when the headset connects.
  "$ivractl" --simulate HD --audio simulated --kind HD audio eq "$preset" >/dev/null
  IVRA_AUDIO_SINK=bench_headset_sink IVRA_AUDIO_SOURCE=bench_headset_source QT_QPA_PLATFORM=offscreen \
    "$program" --simulate HD --audio real >"$work/program.log" 2>&1 &
  local app=$!
  pids+=($app)
  if [ "$preset" = 5 ]; then
    await test -S "$XDG_RUNTIME_DIR/pipewire-0"; sleep 2
  else
    await sink_is ivra_equaliser || { echo "audio-eq-cpu: the equaliser did not become the default" >&2; cat "$work/program.log" >&2; exit 1; }
  fi
  pw-play "$work/tone.wav" &
  local player=$!
  pids+=($player)
  sleep 2
  local a0 d0 a1 d1
  a0=$(cpu_ns "$app"); d0=$(cpu_ns "$pipewire_pid")
  sleep "$seconds"
  a1=$(cpu_ns "$app"); d1=$(cpu_ns "$pipewire_pid")
  kill "$player" 2>/dev/null || true; wait "$player" 2>/dev/null || true
  kill "$app"; wait "$app" 2>/dev/null || true
  awk -v a=$((a1 - a0)) -v d=$((d1 - d0)) -v s="$seconds" 'BEGIN { printf "%.2f %.2f\n", a / s / 1e7, d / s / 1e7 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A program_cpu daemon_cpu
for state in off on; do
  preset=5; [ "$state" = on ] && preset=1
  results=()
  for ((run = 1; run <= runs; run++)); do results+=("$(measure "$preset" "$state-$run")"); done
  program_cpu[$state]=$(printf '%s\n' "${results[@]}" | cut -d' ' -f1 | median)
  daemon_cpu[$state]=$(printf '%s\n' "${results[@]}" | cut -d' ' -f2 | median)
  printf '%-4s program %6s %%  pipewire %6s %%  (program in each run: %s)\n' "$state" "${program_cpu[$state]}" \
    "${daemon_cpu[$state]}" "$(printf '%s\n' "${results[@]}" | cut -d' ' -f1 | tr '\n' ' ')"
done
awk -v on="${program_cpu[on]}" -v off="${program_cpu[off]}" \
  'BEGIN { d = on - off; printf "equaliser on costs %.2f %% of a core more (goal: at most 1 %%): %s\n", d, d <= 1 ? "met" : "not met" }'

#!/usr/bin/env bash
# Whole online bot matches between two games (the release build, --host and --join, headless, in
# real time), and what they cost:
# - for every shot, the time from its release on the mover's machine to the moment the other
#   machine plays it (both processes read the same monotonic clock): goal one frame plus the
#   round trip;
# - the bytes each way: whole messages (goal: under 10 KB in a 180 s match), and the UDP datagrams
#   ENet made of them with its acknowledgements and pings;
# - the host's CPU while it waits for its player, and during the match (a share of one core;
#   headless, or with ONLINE_BENCH_WINDOWED=1 drawing its screens on an Xvfb of its own).
# On loopback, and across the network-fault lab (tests/support/NetLab.h: two namespaces joined by
# a bridge, the delay by wirefilter) at each round trip asked for, all side by side; the lab needs
# root and the tools `scripts/install-deps` installs, and is left out (with the reason) without.
#
# Usage: bench/online.sh [GameTime choice (0: 180 s, the default; 3: 60 s)] [round trips in the
# lab, in ms (default "100,300"; "" for none)]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/flickball
tests=build/release/flickball_tests
length=${1:-0}
rtts=${2-100,300}
wait_seconds=10
dir=$(mktemp -d)
# ONLINE_BENCH_KEEP=DIR keeps the games' logs there.
trap 'kill $(jobs -p) 2>/dev/null || true; [ -z "${ONLINE_BENCH_KEEP:-}" ] || cp -r "$dir/." "$ONLINE_BENCH_KEEP/"; rm -rf "$dir"' EXIT
export SDL_AUDIODRIVER=dummy

# Across the lab, meanwhile: one match per round trip, each on a lab of its own.
lab=""
if [ -n "$rtts" ]; then
    FLICKBALL_FIGURES_DIR="$dir/lab" FLICKBALL_FIGURES_RTT="$rtts" FLICKBALL_FIGURES_GAMETIME="$length" \
        FLICKBALL_FIGURES_WAIT="$wait_seconds" "$tests" --gtest_also_run_disabled_tests \
        --gtest_filter='OnlineFigures.*' >"$dir/lab.txt" 2>&1 &
    lab=$!
fi

# CPU time of a process so far, in ns (its threads' run time).
cpu() { awk '{ print $1 }' "/proc/$1/schedstat" 2>/dev/null || echo -1; }

# ONLINE_BENCH_WINDOWED=1: the loopback host draws its screens, in a window on an Xvfb of its own.
host_mode=(--headless)
if [ -n "${ONLINE_BENCH_WINDOWED:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(cat "$dir/display")"
    host_mode=()
fi
mkdir -p "$dir/loopback"
"$bin" --data-dir "$dir/host" "${host_mode[@]}" --host 127.0.0.1:0 --code K7M2PQ --set GameTime="$length" \
    --set PlayerName=Hana --seed 5 --autoplay --log >"$dir/loopback/host.out" 2>"$dir/loopback/host.err" &
host=$!
port=""
for _ in $(seq 200); do
    port=$(grep -o 'hosting a match at 127.0.0.1:[0-9]*' "$dir/loopback/host.err" 2>/dev/null | head -1 | sed 's/.*://') || true
    [ -n "$port" ] && break
    sleep 0.05
done
# The host waits alone for a while ("Waiting for the other player..."), then its player comes.
t0=$(date +%s.%N); c0=$(cpu "$host")
sleep "$wait_seconds"
t1=$(date +%s.%N); c1=$(cpu "$host")
"$bin" --data-dir "$dir/join" --headless --join "127.0.0.1:$port" --code K7M2PQ --set PlayerName=Jo --seed 77 \
    --autoplay --log >"$dir/loopback/join.out" 2>"$dir/loopback/join.err" &
join=$!
# The match: until the host's whistle (its log says what it sent then).
c2=$c1; t2=$t1
while kill -0 "$host" 2>/dev/null && ! grep -q 'online: bytes sent' "$dir/loopback/host.err"; do
    c=$(cpu "$host"); [ "$c" -ge 0 ] && { c2=$c; t2=$(date +%s.%N); }
    sleep 0.1
done
wait "$join"
wait "$host"
awk -v t0="$t0" -v t1="$t1" -v t2="$t2" -v c0="$c0" -v c1="$c1" -v c2="$c2" 'BEGIN {
    printf "host cpu waiting %.3f %% match %.3f %%\n", (c1 - c0) / 1e7 / (t1 - t0), (c2 - c1) / 1e7 / (t2 - t1) }' \
    >"$dir/loopback/cpu.txt"

if [ -n "$lab" ]; then
    wait "$lab" || { echo "the lab's matches failed:"; tail -n 30 "$dir/lab.txt"; }
    grep -q 'SKIPPED' "$dir/lab.txt" && grep -o 'network-fault lab: .*' "$dir/lab.txt" | head -1
fi

for run in "$dir/loopback" "$dir"/lab/rtt-*; do
    [ -d "$run" ] || continue
    case "$run" in */loopback) echo "== loopback${ONLINE_BENCH_WINDOWED:+ (the host windowed)}" ;; *) echo "== lab, round trip ${run##*rtt-} ms (+- 20)" ;; esac
    for side in host join; do
        echo "$side: $(grep '^scene=' "$run/$side.out")"
        echo "  messages: $(grep -o 'online: bytes sent [0-9]* received [0-9]*' "$run/$side.err" | sed 's/online: //')"
        echo "  datagrams: $(grep -o 'net: sent .*' "$run/$side.err" | tail -1 | sed 's/net: //')"
    done
    cat "$run/cpu.txt"
    # Release on one side, play on the other, per shot.
    python3 - "$run/host.err" "$run/join.err" <<'PY'
import re, statistics, sys
def events(path, kind):
    out = {}
    for m in re.finditer(r'online: shot turn (\d+) frame \d+ ' + kind + r' ns=(\d+)', open(path).read()):
        out.setdefault(int(m.group(1)), int(m.group(2)))
    return out
host_rel, join_rel = events(sys.argv[1], 'released'), events(sys.argv[2], 'released')
host_play, join_play = events(sys.argv[1], 'played'), events(sys.argv[2], 'played')
gaps = [(join_play[t] - ns) / 1e6 for t, ns in host_rel.items() if t in join_play]
gaps += [(host_play[t] - ns) / 1e6 for t, ns in join_rel.items() if t in host_play]
if gaps:
    print("release to play on the other machine: %d shots, min %.1f ms, median %.1f ms, max %.1f ms"
          % (len(gaps), min(gaps), statistics.median(gaps), max(gaps)))
PY
done

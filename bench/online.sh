#!/usr/bin/env bash
# A whole online bot match between two games on loopback (the release build, --host and --join,
# headless, in real time), then what it cost: the bytes each way (whole messages, and the UDP
# datagrams ENet made of them with its acknowledgements and pings), and for every shot the time
# from its release on the mover's machine to the moment the other machine plays it (both
# processes read the same monotonic clock). Usage: bench/online.sh [GameTime choice] (default 0:
# 180 s; 3 is a 60 s match).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/flickball
length=${1:-0}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT
export SDL_AUDIODRIVER=dummy
"$bin" --data-dir "$dir/host" --headless --host 127.0.0.1:0 --code K7M2PQ --set GameTime="$length" \
    --set PlayerName=Hana --seed 5 --autoplay --log >"$dir/host.txt" 2>&1 &
host=$!
port=""
for _ in $(seq 200); do
    port=$(grep -o 'hosting a match at 127.0.0.1:[0-9]*' "$dir/host.txt" 2>/dev/null | head -1 | sed 's/.*://') || true
    [ -n "$port" ] && break
    sleep 0.05
done
"$bin" --data-dir "$dir/join" --headless --join "127.0.0.1:$port" --code K7M2PQ --set PlayerName=Jo --seed 77 \
    --autoplay --log >"$dir/join.txt" 2>&1
wait "$host"
for side in host join; do
    echo "$side: $(grep '^scene=' "$dir/$side.txt")"
    echo "  messages: $(grep -o 'online: bytes sent [0-9]* received [0-9]*' "$dir/$side.txt" | sed 's/online: //')"
    echo "  datagrams: $(grep -o 'net: sent .*' "$dir/$side.txt" | tail -1 | sed 's/net: //')"
done
# Release on one side, play on the other, per shot.
python3 - "$dir/host.txt" "$dir/join.txt" <<'PY'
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

#!/bin/bash
# What a build shows for a fixed set of seeded runs: the closing line of 50 headless bot runs
# (matches at each level, the shoot-out, tournaments, HARD on both sides) and a screenshot of every
# screen. Run it with two builds and compare, to show that a change leaves the game as it was:
#
#   bench/seeded_outputs.sh OLD/flickball /tmp/old && bench/seeded_outputs.sh build/release/flickball /tmp/new
#   diff /tmp/old/closing.txt /tmp/new/closing.txt && (cd /tmp/old && for f in *.png; do cmp "$f" "/tmp/new/$f"; done)
set -euo pipefail
bin=$(realpath "$1")
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=()
for seed in 1 2 3 4 5; do
  for level in 0 1 2; do
    runs+=("game-l$level-s$seed|--scene Game-c# --set CpuLevel=$level --seed $seed")
    runs+=("penalty-l$level-s$seed|--scene Penalty-c# --set CpuLevel=$level --seed $seed")
  done
  runs+=("tour-l0-s$seed|--scene Tournament-c# --set CpuLevel=0 --seed $seed")
  runs+=("tour-l2-s$seed|--scene Tournament-c# --set CpuLevel=2 --seed $seed")
  runs+=("hardbot-l2-s$seed|--scene Game-c# --set CpuLevel=2 --autoplay-level HARD --seed $seed")
  runs+=("hardbot-l1-s$seed|--scene Game-c# --set CpuLevel=1 --autoplay-level HARD --seed $seed")
done
for r in "${runs[@]}"; do
  name=${r%%|*}
  read -ra args <<< "${r#*|}"
  (
    mkdir -p "$work/$name"
    rc=0
    line=$(timeout 300 "$bin" --headless --autoplay --data-dir "$work/$name/data" "${args[@]}" 2>/dev/null | tail -1) || rc=$?
    echo "$name rc=$rc $line" > "$work/$name/line"
  ) &
  while (( $(jobs -rp | wc -l) >= 6 )); do wait -n; done
done
wait
cat "$work"/*/line | sort > "$out/closing.txt"

shots=()
for scene in Loading Menu-c# Config-c# Game-c# Penalty-c# Tournament-c# Shop-c# ShopTeam-c# ShopFormation-c# \
             BuyCoinPack-c# Sandbox; do
  for frames in 30 120; do shots+=("$scene-$frames|--scene $scene --frames $frames --seed 4"); done
done
shots+=("GameHard-1500|--scene Game-c# --set CpuLevel=2 --autoplay --frames 1500 --seed 3")
shots+=("GameHardBoth-2700|--scene Game-c# --set CpuLevel=2 --autoplay-level HARD --frames 2700 --seed 5")
shots+=("PenaltyHard-900|--scene Penalty-c# --set CpuLevel=2 --autoplay --frames 900 --seed 2")
for s in "${shots[@]}"; do
  name=${s%%|*}
  read -ra args <<< "${s#*|}"
  (
    mkdir -p "$work/shot-$name"
    "$bin" --headless --data-dir "$work/shot-$name" --set AdsConsent=1 "${args[@]}" --screenshot "$out/$name.png" \
      >/dev/null 2>&1 || echo "$name: exit $?" >&2
  ) &
  while (( $(jobs -rp | wc -l) >= 6 )); do wait -n; done
done
wait
echo "$(wc -l < "$out/closing.txt") closing lines and $(ls "$out"/*.png | wc -l) screenshots in $out"

#!/usr/bin/env bash
# What a change for speed must leave as it was: the closing line of a fixed set of seeded runs
# and a screenshot of every screen, written to OUT_DIR (one .txt and .png per run). Compare two
# builds' folders byte for byte with `cmp` or `diff -r`:
#   bench/outputs.sh /tmp/before; ...change, rebuild...; bench/outputs.sh /tmp/after
#   diff -r /tmp/before /tmp/after && echo identical
# Windowed runs go under Xvfb (the software renderer, as on a machine without a GPU), some with
# SDL's dummy sound device, since sound is made on workers only when a device exists.
set -uo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: bench/outputs.sh OUT_DIR [PROGRAM]}
game=$(realpath "${2:-build/release/flickball}")
mkdir -p "$out"
jobs=${JOBS:-6}
scenes=(Loading Menu-c# Config-c# Game-c# Sandbox Shop-c# ShopTeam-c# ShopFormation-c# BuyCoinPack-c#
        Tournament-c# Penalty-c# Settings-c#)

# run NAME [ENV=VALUE...] -- ARGS...: one run in a fresh data folder; closing line and exit code to NAME.txt.
run() {
    local name=$1; shift
    local envs=()
    while [[ $1 != -- ]]; do envs+=("$1"); shift; done
    shift
    local data; data=$(mktemp -d)
    env "${envs[@]}" "$@" --data-dir "$data" >"$out/$name.txt" 2>/dev/null
    echo "exit=$?" >>"$out/$name.txt"
    rm -rf "$data"
}
export -f run
export out game

{
    for s in "${scenes[@]}"; do
        for c in 0 1; do
            consent=(); [[ $c == 1 ]] && consent=(--set AdsConsent=1)
            auto=(); [[ $s == Game-c# || $s == Penalty-c# ]] && auto=(--autoplay)
            for size in 1280x720 2560x1440; do
                tag="${s%-c#}-c$c-$size"
                echo "win-$tag xvfb-run -a -s '-screen 0 2560x1440x24' \"\$game\" --scene '$s' --seed 1 --frames 200 --window $size ${consent[*]} ${auto[*]} --screenshot \"\$out/win-$tag.png\""
            done
            echo "head-${s%-c#}-c$c \"\$game\" --headless --scene '$s' --seed 2 --frames 150 ${consent[*]} ${auto[*]} --screenshot \"\$out/head-${s%-c#}-c$c.png\""
        done
    done
    # The prompts over the menu, the splash into the menu, a scene with sound made on workers.
    echo "win-popup xvfb-run -a \"\$game\" --seed 3 --frames 120 --scene Menu-c# --set AdsConsent=1 --set TimesPlayedCount=103 --screenshot \"\$out/win-popup.png\""
    echo "win-stars xvfb-run -a \"\$game\" --seed 3 --frames 120 --scene Menu-c# --set AdsConsent=1 --set gameOpenCounter=4 --screenshot \"\$out/win-stars.png\""
    echo "win-splash-menu xvfb-run -a \"\$game\" --seed 3 --frames 700 --set AdsConsent=1 --screenshot \"\$out/win-splash-menu.png\""
    echo "win-sound-match SDL_AUDIODRIVER=dummy xvfb-run -a \"\$game\" --seed 4 --frames 900 --scene Game-c# --autoplay --screenshot \"\$out/win-sound-match.png\""
    echo "win-sound-menu SDL_AUDIODRIVER=dummy xvfb-run -a \"\$game\" --seed 4 --frames 200 --scene Menu-c# --set AdsConsent=1 --screenshot \"\$out/win-sound-menu.png\""
    # Whole matches, headless, played by the bot.
    for seed in 1 2 3 4 5 6 7 8; do
        echo "match-$seed \"\$game\" --headless --scene Game-c# --autoplay --seed $seed"
        echo "short-$seed \"\$game\" --headless --scene Game-c# --set GameTime=3 --autoplay-level EASY --seed $seed"
    done
    for seed in 1 2 3; do
        echo "penalty-$seed \"\$game\" --headless --scene Penalty-c# --autoplay --seed $seed"
        echo "two-$seed \"\$game\" --headless --scene Game-c# --set GameMode=1 --set GameTime=3 --autoplay --seed $seed"
    done
    echo "hard-1 \"\$game\" --headless --scene Game-c# --set GameTime=3 --set CpuLevel=HARD --autoplay-level NORMAL --seed 1"
    echo "tournament-9 \"\$game\" --headless --scene Tournament-c# --set IsTournament=1 --set GameTime=3 --set CpuLevel=EASY --autoplay-level HARD --seed 9"
} | while read -r name rest; do printf '%s\0' "run $name $(sed -E 's/^((SDL_[A-Z]+=[a-z]+ )*)/\1-- /' <<<"$rest")"; done |
    xargs -0 -P "$jobs" -I{} bash -c '{}'
echo "$(ls "$out" | wc -l) files in $out"

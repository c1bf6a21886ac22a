#!/usr/bin/env bash
# The screens benchmark under an X server without a GPU (Xvfb, Mesa's CPU OpenGL), as on a
# machine without one. Extra arguments go to the benchmark, e.g. --benchmark_filter=IdleCpu.
# -noreset: a desktop's X server stays up between programs; Xvfb alone would reset and rebuild its
# keyboard map each time the last launch closed, and bill that to the next launch.
set -euo pipefail
cd "$(dirname "$0")/.."
exec xvfb-run -a -s "-noreset -screen 0 2560x1440x24" build/release/bench_screens "$@"

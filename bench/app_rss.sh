#!/usr/bin/env bash
# Peak RSS of the client from process start to the first frame of its root view, over several runs.
# Uses the smoke test's build of the real start-up sequence, which prints the figure at the first frame
# and quits. Runs under Xvfb when it is installed (closer to a desktop), otherwise offscreen.
#   bench/app_rss.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build_dir="${1:-$(dirname "$0")/../build}"
runs="${2:-5}"
binary="$build_dir/tests/tst_app_smoke"
[ -x "$binary" ] || { echo "build first: $binary is missing" >&2; exit 1; }

run_once() {
    if command -v xvfb-run >/dev/null 2>&1; then
        xvfb-run -a "$binary"
    else
        QT_QPA_PLATFORM=offscreen "$binary"
    fi
}

for _ in $(seq "$runs"); do
    run_once | sed -n 's/^smoke: peak RSS at first frame: \([0-9]*\) KiB$/\1/p'
done | sort -n | awk '{ a[NR] = $1 } END { printf "peak RSS at first frame over %d runs: min %d KiB, median %d KiB, max %d KiB\n", NR, a[1], a[int((NR + 1) / 2)], a[NR] }'

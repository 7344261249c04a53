#!/usr/bin/env bash
# Speed-test accuracy against ground truth: two network namespaces joined by a veth pair, the link shaped
# with tc (token bucket) to DOWN_MBIT towards the client and UP_MBIT towards the server, the fixture
# server in one namespace and the real speed test (bench_speed_test) in the other. Prints the measured
# rates against the shaped ones with their error in percent, and the CPU time per 20 MB download; then
# the same without shaping. Needs root; everything it makes is removed at exit.
#
# usage: bench/speed_test_lab.sh [build dir]     (env: DOWN_MBIT=40 UP_MBIT=10 RUNS=3)
set -euo pipefail

BUILD_DIR="$(cd "${1:-build}" && pwd)"
DOWN_MBIT="${DOWN_MBIT:-40}"
UP_MBIT="${UP_MBIT:-10}"
RUNS="${RUNS:-3}"
FIXTURE="$BUILD_DIR/bench/bench_speed_fixture"
CLIENT="$BUILD_DIR/bench/bench_speed_test"

if [ "$(id -u)" -ne 0 ]; then
    echo "speed_test_lab: needs root for network namespaces; skipped" >&2
    exit 0
fi
for tool in "$FIXTURE" "$CLIENT"; do
    [ -x "$tool" ] || { echo "speed_test_lab: $tool is missing; build the bench targets first" >&2; exit 1; }
done

TAG="qv7$$"
SRV="${TAG}srv"
CLI="${TAG}cli"
VS="${TAG}s"
VC="${TAG}c"
WORK="$(mktemp -d)"
SERVER_PID=""

cleanup() {
    if [ -n "$SERVER_PID" ]; then
        kill "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
    fi
    ip netns del "$SRV" 2>/dev/null || true
    ip netns del "$CLI" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

ip netns add "$SRV"
ip netns add "$CLI"
ip link add "$VS" type veth peer name "$VC"
ip link set "$VS" netns "$SRV"
ip link set "$VC" netns "$CLI"
ip -n "$SRV" addr add 10.77.0.1/24 dev "$VS"
ip -n "$CLI" addr add 10.77.0.2/24 dev "$VC"
for ns in "$SRV" "$CLI"; do ip -n "$ns" link set lo up; done
ip -n "$SRV" link set "$VS" up
ip -n "$CLI" link set "$VC" up

shape() {
    # Egress of the server's end is the client's download; egress of the client's end its upload.
    tc -n "$SRV" qdisc replace dev "$VS" root tbf rate "${DOWN_MBIT}mbit" burst 64kb latency 100ms
    tc -n "$CLI" qdisc replace dev "$VC" root tbf rate "${UP_MBIT}mbit" burst 64kb latency 100ms
}
unshape() {
    tc -n "$SRV" qdisc del dev "$VS" root 2>/dev/null || true
    tc -n "$CLI" qdisc del dev "$VC" root 2>/dev/null || true
}

ip netns exec "$SRV" "$FIXTURE" 10.77.0.1 >"$WORK/fixture.out" 2>"$WORK/fixture.err" &
SERVER_PID=$!
for _ in $(seq 1 100); do
    [ -s "$WORK/fixture.out" ] && break
    sleep 0.1
done
URL="$(head -n1 "$WORK/fixture.out")"
[ -n "$URL" ] || { echo "speed_test_lab: the fixture did not start" >&2; cat "$WORK/fixture.err" >&2; exit 1; }

echo "== shaped: ${DOWN_MBIT} Mbit/s down, ${UP_MBIT} Mbit/s up (tc tbf on a veth pair), fixture at $URL"
shape
tc -n "$SRV" qdisc show dev "$VS"
tc -n "$CLI" qdisc show dev "$VC"
ip netns exec "$CLI" env QT_QPA_PLATFORM=offscreen "$CLIENT" "$URL" "$DOWN_MBIT" "$UP_MBIT" "$RUNS"

echo "== unshaped veth (CPU time at full speed)"
unshape
ip netns exec "$CLI" env QT_QPA_PLATFORM=offscreen "$CLIENT" "$URL" 0 0 "$RUNS"

#!/usr/bin/env bash
# The text tests of scripts/run: which panel addresses count as this machine's, and which tunnel
# endpoints as the lab's. Each row: expected answer, then the text.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/lib/common.sh"
source "$root/scripts/lib/demo.sh"

failures=0
check() {
    local function="$1" expected="$2" text="$3" got=no
    "$function" "$text" && got=yes
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $function '$text': expected $expected, got $got"
        failures=$((failures + 1))
    fi
}

check url_is_loopback yes "http://127.0.0.1:8077"
check url_is_loopback yes "http://127.1.2.3/path"
check url_is_loopback yes "http://LOCALHOST:8077/"
check url_is_loopback yes "http://[::1]:8077/a"
check url_is_loopback no "http://127.0.0.1.example.net"
check url_is_loopback no "http://127.0.0.1@example.net"
check url_is_loopback no "http://example.net/127.0.0.1"
check url_is_loopback no "http://example.net?127.0.0.1"
check url_is_loopback no "http://127.0.0.256"
check url_is_loopback no "http://localhost.example.net"
check url_is_loopback no "http://127.0.0.1:80x"
check url_is_loopback no "https://127.0.0.1"

check demo_endpoint_in_lab yes "10.77.101.2:51820"
check demo_endpoint_in_lab no "110.77.1.1:51820"
check demo_endpoint_in_lab no "10.10.77.5:51820"
check demo_endpoint_in_lab no "10.77.300.1:51820"
check demo_endpoint_in_lab no "10.77.1:51820"
check demo_endpoint_in_lab no "[fd00::10.77.1.1]:51820"

# The drop-in grants exactly the commands of the client's sudo route, and visudo accepts it.
demo_user=alice
text="$(demo_drop_in_text)"
for command in "${QUORVEL_SUDO_COMMANDS[@]}"; do
    grep -qF -- "$command" <<<"$text" || { echo "FAIL: the drop-in lacks '$command'"; failures=$((failures + 1)); }
done
grep -qx "alice ALL=(root) NOPASSWD: QUORVEL_DEMO_TUNNEL" <<<"$text" \
    || { echo "FAIL: the drop-in is not for alice alone"; failures=$((failures + 1)); }
if command -v visudo >/dev/null 2>&1; then
    visudo -cqf - <<<"$text" >/dev/null || { echo "FAIL: visudo refuses the drop-in"; failures=$((failures + 1)); }
fi

[ "$failures" -eq 0 ] && echo "PASS"
exit $((failures > 0))

#!/usr/bin/env bash
# scripts/run as a person runs it, inside a network namespace of its own, with a panel already built:
# - started by a user who is not root and whose only sudo right (without a password) is the lab's
#   keeper: the panel and the client run as that user, the keeper's lab as root, the exits' services
#   as nobody; no sudoers drop-in can be made, and the demo carries on without one;
# - started with sudo: the same processes as that user again, and the drop-in for the client's sudo
#   route exists while the demo runs and is gone after it.
# In both, nothing of the lab is left afterwards.
#
# run_demo_as_user.sh PANEL_PROGRAM
set -euo pipefail

panel_built="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"

# Skipped (CTest's SKIP_RETURN_CODE) where it cannot run, like the other end-to-end tests.
skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || skip "needs root: it makes a user, a sudoers rule and a network namespace"
for tool in useradd userdel setpriv sudo visudo ip wg wireguard-go tc; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[ -e /dev/net/tun ] || skip "/dev/net/tun is missing"

user="qvrun$$"
uid=""
home="/nonexistent"
host_ns="quorvel-run-check-$$"
prefix="qvc"
keeper_rule="/etc/sudoers.d/quorvel-run-check-$$"
drop_in="/etc/sudoers.d/quorvel-run-check-demo-$$"
work="$(mktemp -d /tmp/quorvel-run-check.XXXXXX)"

cleanup() {
    # A panel a failed run left behind, by the process id in its own lock file: it takes its lab along.
    local lock pid i
    for lock in "$home"/demo-*/panel.lock; do
        [ -f "$lock" ] || continue
        pid="$(head -n 1 "$lock")"
        if [[ "$pid" =~ ^[0-9]+$ ]] && [ "$(stat -c %u "/proc/$pid" 2>/dev/null)" = "$uid" ]; then
            kill -TERM "$pid" 2>/dev/null || true
            for i in $(seq 1 60); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.5
            done
        fi
    done
    ip netns del "$host_ns" 2>/dev/null || true
    rm -f "$keeper_rule" "$drop_in"
    userdel --remove "$user" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$host_ns" || skip "cannot make a network namespace"
ip -n "$host_ns" link set lo up
useradd --create-home --shell /bin/bash "$user"
uid="$(id -u "$user")"
gid="$(id -g "$user")"
home="$(getent passwd "$user" | cut -d: -f6)"

# The tree scripts/run takes as built: the panel, and in the client's place a script that reports who
# runs what.
chmod 755 "$work"
install -D -m 755 "$panel_built" "$work/tree/tools/quorvel-panel/quorvel-panel"
mkdir -p "$work/report"
chown "$uid:$gid" "$work/report"
cat >"$work/client" <<'CLIENT'
#!/usr/bin/env bash
uid_of() { awk '/^Uid:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
{
    echo "client $(id -u)"
    echo "panel $(uid_of "$(head -n 1 "$QUORVEL_DEMO_DATA/panel.lock")")"
    # The lab's own processes, from the keeper's record of what it made.
    for pid in $(grep -o '"pid":[0-9]*' "/run/quorvel-lab-$QUORVEL_DEMO_LAB_PREFIX.state" | cut -d: -f2); do
        program="$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | awk '{ print ($2 == "--exit-service") ? "service" : $1 }')"
        echo "lab ${program##*/} $(uid_of "$pid")"
    done
    if sudo -n -l /usr/bin/wg-quick up quorvel >/dev/null 2>&1; then echo "sudo-route yes"; else echo "sudo-route no"; fi
} >"$QUORVEL_CHECK_REPORT"
CLIENT
chmod 755 "$work/client"

demo_environment=(
    QUORVEL_DEMO_PREBUILT="$work/tree" QUORVEL_DEMO_CLIENT="$work/client"
    QUORVEL_DEMO_LAB_PREFIX="$prefix" QUORVEL_DEMO_DROP_IN="$drop_in"
    QUORVEL_CHECK_REPORT="$work/report/run" QT_QPA_PLATFORM=offscreen
)

# check_run NAME: what the report of one run says, and that nothing of the lab is left.
check_run() {
    local name="$1" expect_sudo_route="$2" report="$work/report/run"
    [ -s "$report" ] || fail "$name: the client did not run"
    grep -qx "client $uid" "$report" || fail "$name: the client did not run as $user: $(cat "$report")"
    grep -qx "panel $uid" "$report" || fail "$name: the panel did not run as $user: $(cat "$report")"
    grep -qx "lab wireguard-go 0" "$report" || fail "$name: the lab did not come up: $(cat "$report")"
    local nobody
    nobody="$(id -u nobody)"
    grep -qx "lab service $nobody" "$report" || fail "$name: the exits' services are not nobody's: $(cat "$report")"
    if grep -q "^lab service " "$report" && grep "^lab service " "$report" | grep -vqx "lab service $nobody"; then
        fail "$name: an exit's service kept root: $(cat "$report")"
    fi
    grep -qx "sudo-route $expect_sudo_route" "$report" \
        || fail "$name: the client's sudo route should be '$expect_sudo_route': $(cat "$report")"
    [ ! -e "$drop_in" ] || fail "$name: the sudoers drop-in outlived the demo"
    [ ! -e "/run/quorvel-lab-$prefix.state" ] || fail "$name: the lab's record outlived the demo"
    if ip netns list | grep -q "^$prefix-"; then
        fail "$name: the lab's namespaces outlived the demo: $(ip netns list | grep "^$prefix-")"
    fi
    rm -f "$report"
}

# 1. As the user, with sudo for the keeper only.
printf '%s ALL=(root) NOPASSWD: %s --lab-keeper *\n' "$user" "$work/tree/tools/quorvel-panel/quorvel-panel" \
    >"$keeper_rule"
chmod 440 "$keeper_rule"
visudo -cqf "$keeper_rule" || fail "the keeper's sudoers rule does not parse"
ip netns exec "$host_ns" setpriv --reuid="$uid" --regid="$gid" --init-groups \
    env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" USER="$user" LOGNAME="$user" "${demo_environment[@]}" \
    QUORVEL_DEMO_DATA="$home/demo-user" bash "$root/scripts/run" </dev/null
check_run "as the user" no
rm -f "$keeper_rule"

# 2. Started with sudo by the same user.
ip netns exec "$host_ns" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    USER=root LOGNAME=root SUDO_USER="$user" SUDO_UID="$uid" SUDO_GID="$gid" "${demo_environment[@]}" \
    QUORVEL_DEMO_DATA="$home/demo-sudo" bash "$root/scripts/run" </dev/null
check_run "with sudo" yes

echo "PASS: the demo's panel and client ran as $user, the lab as root and its services as nobody"

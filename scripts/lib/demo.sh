# The demo of scripts/run: the client built against the local panel (tools/quorvel-panel) and its exit
# lab, the panel started before the client and stopped after it.
#
# Everything runs as the person who started the demo; root is asked for (through sudo) only for the
# lab's keeper, which builds the namespaces, and for a sudoers drop-in that lets the client built here
# run the commands of its sudo route while the demo runs. Started with sudo anyway, the demo drops back
# to SUDO_USER for the build, the panel and the client, and starts the keeper itself.
# shellcheck shell=bash

QUORVEL_DEMO_PORT="${QUORVEL_DEMO_PORT:-8077}"
QUORVEL_DEMO_SERVICE_PORT="${QUORVEL_DEMO_SERVICE_PORT:-8078}"
QUORVEL_DEMO_LAB_PREFIX="${QUORVEL_DEMO_LAB_PREFIX:-qvl}"
QUORVEL_DEMO_DROP_IN="${QUORVEL_DEMO_DROP_IN:-/etc/sudoers.d/quorvel-demo}"
# The first line of the drop-in: only a file that begins with it is ever removed.
QUORVEL_DEMO_DROP_IN_MARK="# Quorvel demo (scripts/run): the client's sudo route while the demo runs."

# Who the demo runs as: the invoking user, or SUDO_USER when started with sudo.
demo_user=""
demo_uid=""
demo_gid=""
demo_home=""

demo_pick_user() {
    if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
        demo_user="$SUDO_USER"
    else
        demo_user="$(id -un)"
    fi
    demo_uid="$(id -u "$demo_user")"
    demo_gid="$(id -g "$demo_user")"
    demo_home="$(getent passwd "$demo_user" | cut -d: -f6)"
    demo_prepare_prefix
}

# Whether this script runs as root on someone else's behalf (started with sudo).
demo_dropping() {
    [ "$(id -u)" -eq 0 ] && [ "$demo_uid" != 0 ]
}

# The words that run a command as the demo's user, with that user's home and desktop session: empty
# when this script already runs as that user. Open descriptors are kept (setpriv closes nothing), which
# hands the keeper's pipes to the panel.
demo_user_prefix=()

demo_prepare_prefix() {
    demo_user_prefix=()
    demo_dropping || return 0
    local runtime="/run/user/$demo_uid"
    local -a session=(HOME="$demo_home" USER="$demo_user" LOGNAME="$demo_user")
    if [ -d "$runtime" ]; then
        session+=(XDG_RUNTIME_DIR="$runtime")
        [ -S "$runtime/bus" ] && session+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus")
    fi
    demo_user_prefix=(setpriv --reuid="$demo_uid" --regid="$demo_gid" --init-groups --inh-caps=-all
        env -u SUDO_USER -u SUDO_UID -u SUDO_GID -u SUDO_COMMAND -u XDG_STATE_HOME "${session[@]}")
}

# demo_as_user COMMAND...: COMMAND as the demo's user, in the foreground. (In the background, use
# "${demo_user_prefix[@]}" COMMAND... &, so that $! is the command's own process.)
demo_as_user() {
    "${demo_user_prefix[@]}" "$@"
}

# demo_as_root COMMAND...: COMMAND as root: directly when this script is root, else through sudo
# (which may ask for the password on this terminal).
demo_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# demo_as_root_quietly COMMAND...: as demo_as_root, but never asking for a password (for the steps
# of stopping, which may run with nobody at the terminal).
demo_as_root_quietly() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo -n "$@"
    fi
}

# Whether the exit lab can be built: root, or sudo for the keeper. Asks sudo once here, in the
# foreground, so the panel's own `sudo -n` for the keeper finds the credentials fresh.
demo_lab_possible() {
    [ "${QUORVEL_DEMO_LAB:-auto}" != off ] || return 1
    [ "$(id -u)" -eq 0 ] && return 0
    command -v sudo >/dev/null 2>&1 || return 1
    sudo -n -v 2>/dev/null && return 0
    if [ -t 0 ]; then
        echo "The exit lab (real tunnels) needs root for its network namespaces; sudo asks once."
        sudo -v 2>/dev/null && return 0
    fi
    return 1
}

# A tunnel the client left up to the lab (it was killed before it could disconnect) goes down with the
# lab; tunnels to anywhere else are left alone. An endpoint is the lab's when its host is an address of
# 10.77.0.0/16 exactly, however it is written around.
demo_endpoint_in_lab() {
    local host="${1%:*}" IFS=.
    local -a octets
    read -r -a octets <<<"$host"
    [ "${#octets[@]}" -eq 4 ] && [ "${octets[0]}" = 10 ] && [ "${octets[1]}" = 77 ] || return 1
    local octet
    for octet in "${octets[@]}"; do
        [[ "$octet" =~ ^(0|[1-9][0-9]{0,2})$ ]] && [ "$octet" -le 255 ] || return 1
    done
}

demo_drop_lab_tunnel() {
    command -v wg >/dev/null 2>&1 || return 0
    ip link show quorvel >/dev/null 2>&1 || return 0
    local key endpoint in_lab=no
    while read -r key endpoint; do
        [ -n "$key" ] || continue
        demo_endpoint_in_lab "$endpoint" && in_lab=yes
    done < <(demo_as_root_quietly wg show quorvel endpoints 2>/dev/null || true)
    if [ "$in_lab" = yes ]; then
        # The client's own sudo route, as the drop-in allows it.
        demo_as_root_quietly wg-quick down quorvel >/dev/null 2>&1 || true
    fi
}

# The sudoers drop-in for the demo's user: exactly the commands of QUORVEL_SUDO_COMMANDS, checked with
# visudo before it is put in place.
demo_drop_in_text() {
    local commands="" command
    for command in "${QUORVEL_SUDO_COMMANDS[@]}"; do
        commands+="${commands:+, \\
    }$command"
    done
    printf '%s\n' "$QUORVEL_DEMO_DROP_IN_MARK" \
        "Cmnd_Alias QUORVEL_DEMO_TUNNEL = $commands" \
        "$demo_user ALL=(root) NOPASSWD: QUORVEL_DEMO_TUNNEL"
}

demo_drop_in_installed=no

# Removes the drop-in when it is the demo's own (a killed demo's too).
demo_remove_drop_in() {
    local first
    first="$(demo_as_root_quietly head -n 1 "$QUORVEL_DEMO_DROP_IN" 2>/dev/null || true)"
    if [ "$first" = "$QUORVEL_DEMO_DROP_IN_MARK" ]; then
        demo_as_root_quietly rm -f "$QUORVEL_DEMO_DROP_IN" 2>/dev/null || demo_as_root rm -f "$QUORVEL_DEMO_DROP_IN" || true
    fi
    demo_drop_in_installed=no
}

demo_install_drop_in() {
    # A name sudoers reads as a user name, nothing else.
    if ! [[ "$demo_user" =~ ^[a-z_][a-z0-9_-]{0,31}$ ]]; then
        echo "No sudoers rule for the user name '$demo_user'; connecting will ask for the helper." >&2
        return 0
    fi
    local staged
    staged="$(mktemp)"
    demo_drop_in_text >"$staged"
    if demo_as_root_quietly visudo -cqf "$staged" >/dev/null 2>&1 \
        && demo_as_root_quietly install -m 0440 -o root -g root "$staged" "$QUORVEL_DEMO_DROP_IN" 2>/dev/null; then
        demo_drop_in_installed=yes
    else
        echo "Could not put the demo's sudoers rule in place; connecting needs the tunnel helper or the" \
            "developer sudoers rule (docs/PLATFORM_SETUP.md)." >&2
    fi
    rm -f "$staged"
}

demo_panel_pid=""
demo_keeper_pid=""
demo_channel=""

demo_stop() {
    if [ -n "$demo_panel_pid" ] && kill -0 "$demo_panel_pid" 2>/dev/null; then
        kill -TERM "$demo_panel_pid" 2>/dev/null || true
        # The panel removes the lab on its way out; give it time, but not forever.
        local i
        for i in $(seq 1 60); do
            kill -0 "$demo_panel_pid" 2>/dev/null || break
            sleep 0.5
        done
        kill -KILL "$demo_panel_pid" 2>/dev/null || true
    fi
    demo_panel_pid=""
    if [ -n "$demo_keeper_pid" ]; then
        # Its input ended with the panel; it removes the lab, then ends.
        local i
        for i in $(seq 1 60); do
            kill -0 "$demo_keeper_pid" 2>/dev/null || break
            sleep 0.5
        done
        kill -TERM "$demo_keeper_pid" 2>/dev/null || true
        demo_keeper_pid=""
    fi
    [ -n "$demo_channel" ] && rm -rf "$demo_channel"
    demo_channel=""
    demo_drop_lab_tunnel
    [ "$demo_drop_in_installed" = yes ] && demo_remove_drop_in
    return 0
}

run_demo() {
    demo_pick_user
    local build_dir="${QUORVEL_BUILD_DIR:-$QUORVEL_ROOT/build/demo}"
    local state="${XDG_STATE_HOME:-$demo_home/.local/state}"
    demo_dropping && state="$demo_home/.local/state"
    local data="${QUORVEL_DEMO_DATA:-$state/quorvel-demo}"
    local panel="http://127.0.0.1:$QUORVEL_DEMO_PORT"
    local services lab
    if demo_lab_possible; then
        lab=yes
        services="http://10.77.0.1:$QUORVEL_DEMO_SERVICE_PORT"
    else
        lab=no
        services="http://127.0.0.1:$QUORVEL_DEMO_SERVICE_PORT"
    fi

    if [ -z "${QUORVEL_DEMO_PREBUILT:-}" ]; then
        # A build left by an earlier run as root belongs to the user from now on.
        if demo_dropping && [ -d "$build_dir" ] && [ "$(stat -c %u "$build_dir")" != "$demo_uid" ]; then
            chown -R "$demo_uid:$demo_gid" "$build_dir"
        fi
        demo_as_user bash -c 'source "$1/scripts/lib/common.sh"; shift; configure_and_build "$@"' _ \
            "$QUORVEL_ROOT" "$build_dir" \
            -DQUORVEL_PANEL_URL="$panel" \
            -DQUORVEL_PRIVACY_URL="$panel/legal/privacy" -DQUORVEL_TERMS_URL="$panel/legal/terms" \
            -DQUORVEL_SPEED_TEST_DOWNLOAD_URL="$services" -DQUORVEL_SPEED_TEST_UPLOAD_URL="$services" \
            -DQUORVEL_CONNECTIVITY_CHECK_URL="$services" -DQUORVEL_IP_GEOLOCATION_URL="$services" \
            -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF
    fi
    # QUORVEL_DEMO_PREBUILT: a tree already built for this panel (the demo check uses one).
    local tree="${QUORVEL_DEMO_PREBUILT:-$build_dir}"
    local panel_program="$tree/tools/quorvel-panel/quorvel-panel"
    local -a client=("$tree/src/quorvel")
    if [ -n "${QUORVEL_DEMO_CLIENT:-}" ]; then
        # For checks: what runs in the client's place.
        client=("$QUORVEL_DEMO_CLIENT")
    fi

    trap demo_stop EXIT
    trap 'exit 130' INT TERM
    demo_drop_lab_tunnel
    # A killed demo's drop-in goes first; a new one only when connecting can work at all.
    demo_remove_drop_in
    [ "$lab" = yes ] && demo_install_drop_in
    demo_as_user mkdir -p "$data"
    demo_as_user chmod 700 "$data"

    local -a panel_arguments=(--data "$data" --port "$QUORVEL_DEMO_PORT"
        --service-port "$QUORVEL_DEMO_SERVICE_PORT" --lab-prefix "$QUORVEL_DEMO_LAB_PREFIX")
    if [ "$lab" = yes ] && demo_dropping; then
        # Root already: the keeper is started here, as root, and talks to the panel (running as the user)
        # over two pipes in a directory only that user can open.
        demo_channel="$(mktemp -d /tmp/quorvel-lab.XXXXXXXX)"
        mkfifo -m 600 "$demo_channel/to-keeper" "$demo_channel/from-keeper"
        chown "$demo_uid:$demo_gid" "$demo_channel" "$demo_channel/to-keeper" "$demo_channel/from-keeper"
        chmod 700 "$demo_channel"
        "$panel_program" --lab-keeper --lab-prefix "$QUORVEL_DEMO_LAB_PREFIX" \
            --service-port "$QUORVEL_DEMO_SERVICE_PORT" --owner-pid "$$" \
            <"$demo_channel/to-keeper" >"$demo_channel/from-keeper" &
        demo_keeper_pid=$!
        # The write end first: the keeper opens its input before its output.
        "${demo_user_prefix[@]}" "$panel_program" "${panel_arguments[@]}" --lab auto --lab-fds 3,4 \
            4>"$demo_channel/to-keeper" 3<"$demo_channel/from-keeper" &
    else
        "${demo_user_prefix[@]}" "$panel_program" "${panel_arguments[@]}" \
            --lab "$([ "$lab" = yes ] && echo auto || echo off)" &
    fi
    demo_panel_pid=$!

    # The client starts once the panel answers (at most a minute: building the lab takes seconds).
    local i
    for i in $(seq 1 120); do
        if ! kill -0 "$demo_panel_pid" 2>/dev/null; then
            echo "The local panel did not start (see above)." >&2
            return 1
        fi
        if (exec 3<>"/dev/tcp/127.0.0.1/$QUORVEL_DEMO_PORT") 2>/dev/null; then
            break
        fi
        sleep 0.5
    done
    echo "Quorvel demo: sign up in the window; the six-digit code is printed here. Coupon DEMO50 takes 50 % off."
    demo_as_user "${client[@]}" || true
}

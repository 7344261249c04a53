# The demo of scripts/run: the client built against the local panel (tools/quorvel-panel) and its exit
# lab, the panel started before the client and stopped after it.
# shellcheck shell=bash

QUORVEL_DEMO_PORT="${QUORVEL_DEMO_PORT:-8077}"
QUORVEL_DEMO_SERVICE_PORT="${QUORVEL_DEMO_SERVICE_PORT:-8078}"
QUORVEL_DEMO_DATA="${QUORVEL_DEMO_DATA:-${XDG_STATE_HOME:-$HOME/.local/state}/quorvel-demo}"

# Whether the exit lab can be built here: root, or sudo without a password.
demo_lab_possible() {
    [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null
}

# A tunnel the client left up to the lab (it was killed before it could disconnect) goes down with the
# lab; tunnels to anywhere else are left alone.
demo_drop_lab_tunnel() {
    command -v wg >/dev/null 2>&1 || return 0
    ip link show quorvel >/dev/null 2>&1 || return 0
    local endpoints
    endpoints="$(as_root wg show quorvel endpoints 2>/dev/null || true)"
    case "$endpoints" in
        *10.77.*) as_root wg-quick down quorvel >/dev/null 2>&1 || true ;;
    esac
}

demo_panel_pid=""

demo_stop_panel() {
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
    demo_drop_lab_tunnel
}

run_demo() {
    local build_dir="${QUORVEL_BUILD_DIR:-$QUORVEL_ROOT/build/demo}"
    local panel="http://127.0.0.1:$QUORVEL_DEMO_PORT"
    local services lab
    if demo_lab_possible; then
        lab=yes
        services="http://10.77.0.1:$QUORVEL_DEMO_SERVICE_PORT"
    else
        lab=no
        services="http://127.0.0.1:$QUORVEL_DEMO_SERVICE_PORT"
    fi

    configure_and_build "$build_dir" \
        -DQUORVEL_PANEL_URL="$panel" \
        -DQUORVEL_PRIVACY_URL="$panel/legal/privacy" -DQUORVEL_TERMS_URL="$panel/legal/terms" \
        -DQUORVEL_SPEED_TEST_DOWNLOAD_URL="$services" -DQUORVEL_SPEED_TEST_UPLOAD_URL="$services" \
        -DQUORVEL_CONNECTIVITY_CHECK_URL="$services" -DQUORVEL_IP_GEOLOCATION_URL="$services" \
        -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF

    demo_drop_lab_tunnel
    mkdir -p "$QUORVEL_DEMO_DATA"
    trap demo_stop_panel EXIT
    trap 'exit 130' INT TERM
    "$build_dir/tools/quorvel-panel/quorvel-panel" --data "$QUORVEL_DEMO_DATA" --port "$QUORVEL_DEMO_PORT" \
        --service-port "$QUORVEL_DEMO_SERVICE_PORT" --lab "$([ "$lab" = yes ] && echo auto || echo off)" &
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
    "$build_dir/src/quorvel" || true
}

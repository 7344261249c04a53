# Shared by scripts/run and scripts/test: install what is missing, configure, build.
# shellcheck shell=bash

QUORVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Debian 12 packages the build, the tests and the running client need.
QUORVEL_PACKAGES=(
    g++ cmake ninja-build ccache pkg-config python3
    qt6-base-dev qt6-declarative-dev qt6-httpserver-dev qt6-tools-dev qcoro-qt6-dev
    nlohmann-json3-dev zlib1g-dev libbenchmark-dev libsodium-dev libqt6sql6-sqlite libssl-dev
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
    qml6-module-qttest
    xdg-user-dirs
    gnome-keyring dbus-daemon libsecret-tools
    xvfb xauth at-spi2-core python3-pyatspi xdotool
    wireguard-tools wireguard-go sudo iproute2 iputils-ping nftables
    clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14 git
    python3-fonttools
)

# What scripts/package and the package tests need on top: dpkg-shlibdeps, the icon renderer, the
# validators and lintian; pkexec so that installing the package in its test needs no download.
QUORVEL_PACKAGING_PACKAGES=(
    dpkg-dev librsvg2-bin desktop-file-utils appstream libxml2-utils lintian pkexec
)

# The commands the client's sudo route runs (docs/PLATFORM_SETUP.md, "The developer sudoers rule"),
# as sudo resolves them: the demo's temporary sudoers drop-in grants exactly these. Add a line here
# when the client's sudo route gains a command.
QUORVEL_SUDO_COMMANDS=(
    "/usr/bin/install -m 600 /dev/stdin /etc/wireguard/quorvel.conf"
    "/usr/bin/wg-quick up quorvel"
    "/usr/bin/wg-quick down quorvel"
    "/usr/bin/rm -f /etc/wireguard/quorvel.conf"
    "/usr/sbin/nft -f -"
    "/usr/bin/install -D -m 644 /dev/stdin /run/quorvel/blocked"
    "/usr/bin/rm -f /run/quorvel/blocked"
)

# url_is_loopback URL: whether URL is a plain http:// address of this machine, judged by its host
# (127.0.0.0/8, localhost, [::1]) rather than by how the text begins; user information is refused.
url_is_loopback() {
    local rest="${1#http://}" authority host
    [ "$rest" != "$1" ] || return 1
    authority="${rest%%[/?#]*}"
    case "$authority" in *@*) return 1 ;; esac
    if [[ "$authority" == \[* ]]; then
        host="${authority%%]*}]"
        [ "$host" = "[::1]" ] || return 1
        rest="${authority#"$host"}"
    else
        host="${authority%%:*}"
        rest="${authority#"$host"}"
        host="${host,,}"
        if [ "$host" != localhost ]; then
            local IFS=. octets
            read -r -a octets <<<"$host"
            [ "${#octets[@]}" -eq 4 ] && [ "${octets[0]}" = 127 ] || return 1
            local octet
            for octet in "${octets[@]}"; do
                [[ "$octet" =~ ^(0|[1-9][0-9]{0,2})$ ]] && [ "$octet" -le 255 ] || return 1
            done
        fi
    fi
    # Nothing, or ":" and a port.
    [ -z "$rest" ] || [[ "$rest" =~ ^:[0-9]{1,5}$ ]]
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "Need root (or sudo) to install: $*" >&2
        return 1
    fi
}

ensure_packages() {
    local missing=()
    local pkg
    for pkg in "${QUORVEL_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# configure_and_build BUILD_DIR [cmake args...]
configure_and_build() {
    local build_dir="$1"
    shift
    if [ ! -f "$build_dir/build.ninja" ]; then
        cmake -S "$QUORVEL_ROOT" -B "$build_dir" -G Ninja "$@"
    else
        cmake "$build_dir" "$@" >/dev/null
    fi
    cmake --build "$build_dir" --parallel "$(nproc)"
}

# Shared by scripts/run and scripts/test: install what is missing, configure, build.
# shellcheck shell=bash

QUORVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Debian 12 packages the build, the tests and the running client need.
QUORVEL_PACKAGES=(
    g++ cmake ninja-build ccache pkg-config python3
    qt6-base-dev qt6-declarative-dev qt6-httpserver-dev qt6-tools-dev qcoro-qt6-dev
    nlohmann-json3-dev libicu-dev zlib1g-dev libbenchmark-dev libsodium-dev libqt6sql6-sqlite libsecret-1-dev
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
    qml6-module-qttest
    xdg-user-dirs
    gnome-keyring dbus-daemon
    wireguard-tools wireguard-go sudo iproute2 iputils-ping nftables
    clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14 git
)

# What scripts/package and the package tests need on top: dpkg-shlibdeps, the icon renderer, the
# validators and lintian; pkexec so that installing the package in its test needs no download.
QUORVEL_PACKAGING_PACKAGES=(
    dpkg-dev librsvg2-bin desktop-file-utils appstream libxml2-utils lintian pkexec
)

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

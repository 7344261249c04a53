#!/usr/bin/env bash
# The Debian package's checks, one per CTest test (tests/package/CMakeLists.txt):
#
#   check_package.sh build       make the .deb with scripts/package (the other checks' fixture)
#   check_package.sh contents    control fields, file list, owners and modes, icon sizes, release version
#   check_package.sh desktop     desktop-file-validate, and the entry's command and icon are in the package
#   check_package.sh metainfo    appstreamcli validate, and the metainfo launches the packaged entry
#   check_package.sh polkit      the action is valid XML, asks an administrator outside the active session, and runs the packaged helper
#   check_package.sh lintian     lintian finds no errors (its warnings are printed)
#   check_package.sh install     as root: apt-get install, start the client to its first frame, purge
#
# Environment (set by CTest): QUORVEL_SOURCE_DIR, QUORVEL_PACKAGE_DIR, QUORVEL_PACKAGE_BUILD_DIR,
# QUORVEL_EXPECTED_VERSION ("<project version>-<build number>"), QUORVEL_BUILD_NUMBER.
# Exit status 0 passed, 1 failed, 77 skipped (a tool, root or the package is missing; the reason is printed).
set -uo pipefail

readonly AppId=com.kestrune.quorvel
readonly HelperPath=/usr/libexec/quorvel/quorvel-tunnel
readonly PolicyPath=/usr/share/polkit-1/actions/com.kestrune.quorvel.tunnel.policy
readonly IconSizes=(16 22 24 32 48 64 128 256 512)
readonly Icons=("apps/$AppId" "status/$AppId-tray")

failures=0
work=""

skip() {
    echo "SKIPPED: $*"
    exit 77
}

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "passed"
    exit 0
}

need() {
    command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed (Debian package $2)"
}

cleanup_work() {
    [ -n "$work" ] && rm -rf "$work"
}
trap cleanup_work EXIT

# Sets `deb` to the one package the build made; skips when there is none (package_build skipped or
# failed).
deb=""
package_file() {
    shopt -s nullglob
    local found=("$QUORVEL_PACKAGE_DIR"/quorvel_*.deb)
    shopt -u nullglob
    if [ ${#found[@]} -eq 0 ]; then
        skip "no quorvel_*.deb in $QUORVEL_PACKAGE_DIR: the package_build test did not make one"
    fi
    if [ ${#found[@]} -gt 1 ]; then
        echo "FAIL: more than one package in $QUORVEL_PACKAGE_DIR: ${found[*]}" >&2
        exit 1
    fi
    deb="${found[0]}"
}

# Unpacks the package into $work/root.
unpack() {
    work="$(mktemp -d)"
    dpkg-deb -x "$1" "$work/root" || { echo "FAIL: dpkg-deb cannot unpack $1" >&2; exit 1; }
}

# Width and height of a PNG file, from its IHDR chunk.
png_size() {
    local bytes
    bytes="$(od -An -tu1 -j16 -N8 "$1" | tr -s ' \n' ' ')"
    # shellcheck disable=SC2086
    set -- $bytes
    echo "$(($1 * 16777216 + $2 * 65536 + $3 * 256 + $4))x$(($5 * 16777216 + $6 * 65536 + $7 * 256 + $8))"
}

# Whether a program holds a UTF-16 string literal that ends in `text` (how Qt stores QStringLiteral; the
# terminating zero keeps "a" from matching "a-b").
holds_utf16() {
    local pattern
    pattern="$(printf '%s' "$2" | od -An -tx1 -v | tr -s ' \n' ' ' | sed 's/ \([0-9a-f][0-9a-f]\)/\\x\1\\x00/g; s/ //g')"
    LC_ALL=C grep -qaP "$pattern\\x00\\x00" "$1"
}

# ---- build -----------------------------------------------------------------------------------------
check_build() {
    # Nothing stale survives for the other checks to find, even when this one skips.
    mkdir -p "$QUORVEL_PACKAGE_DIR"
    rm -f "$QUORVEL_PACKAGE_DIR"/quorvel_*.deb
    need cpack cmake
    need dpkg-deb dpkg
    need dpkg-shlibdeps dpkg-dev
    need rsvg-convert librsvg2-bin
    QUORVEL_PACKAGE_NO_APT=1 QUORVEL_PACKAGE_DIR="$QUORVEL_PACKAGE_DIR" \
        QUORVEL_PACKAGE_BUILD_DIR="$QUORVEL_PACKAGE_BUILD_DIR" \
        "$QUORVEL_SOURCE_DIR/scripts/package" "-DQUORVEL_BUILD_NUMBER=$QUORVEL_BUILD_NUMBER" \
        || { echo "FAIL: scripts/package failed" >&2; exit 1; }
    package_file
    echo "built $deb ($(du -k "$deb" | cut -f1) KiB)"
    finish
}

# ---- contents --------------------------------------------------------------------------------------
check_contents() {
    need dpkg-deb dpkg
    local field
    package_file

    [ "$(dpkg-deb -f "$deb" Package)" = quorvel ] || fail "package name is not quorvel"
    field="$(dpkg-deb -f "$deb" Version)"
    [ "$field" = "$QUORVEL_EXPECTED_VERSION" ] \
        || fail "version is $field, the project's version and build number give $QUORVEL_EXPECTED_VERSION"
    field="$(dpkg-deb -f "$deb" Architecture)"
    [ "$field" = "$(dpkg --print-architecture)" ] || fail "architecture is $field"
    field="$(dpkg-deb -f "$deb" Depends)"
    for dep in 'libqt6core6' 'libc6' 'wireguard-tools' 'pkexec | policykit-1' 'nftables' 'iproute2' 'xdg-user-dirs' \
        'qml6-module-qtquick-controls'; do
        [[ ", $field," == *", $dep"[\ ,]* ]] || fail "Depends lacks '$dep': $field"
    done
    [ "$(dpkg-deb -f "$deb" Recommends)" = wireguard-go ] || fail "Recommends is not wireguard-go"

    local listing
    listing="$(dpkg-deb -c "$deb")" || { echo "FAIL: cannot list $deb" >&2; exit 1; }
    echo "$listing"
    # Every entry root-owned; nothing setuid or setgid; nothing outside /usr.
    while read -r perms owner _ _ _ path _; do
        [ "$owner" = root/root ] || fail "$path is owned by $owner"
        [[ "$perms" == *[sS]* ]] && fail "$path has a setuid or setgid bit: $perms"
        [[ "$path" == ./ || "$path" == ./usr/* ]] || fail "$path is outside /usr"
    done <<<"$listing"
    grep -qE "^-rwxr-xr-x root/root .* \.$HelperPath\$" <<<"$listing" \
        || fail "the helper is not at $HelperPath with mode 0755, root-owned"

    unpack "$deb"
    local root="$work/root"
    for path in /usr/bin/quorvel /usr/bin/quorvel-store "$HelperPath"; do
        [ -f "$root$path" ] && [ -x "$root$path" ] || fail "$path is missing or not executable"
    done
    [ -e "$root/usr/bin/quorvel-panel" ] && fail "the development panel is in the package"
    for path in "$PolicyPath" "/usr/share/applications/$AppId.desktop" "/usr/share/metainfo/$AppId.metainfo.xml" \
        /usr/share/man/man1/quorvel.1.gz /usr/share/man/man1/quorvel-store.1.gz \
        /usr/share/man/man8/quorvel-tunnel.8.gz \
        /usr/share/doc/quorvel/copyright /usr/share/doc/quorvel/changelog.Debian.gz \
        /usr/share/doc/quorvel/fonts/DMSans-OFL.txt /usr/share/doc/quorvel/fonts/MaterialIcons-copyright.txt; do
        [ -s "$root$path" ] || fail "$path is missing or empty"
    done
    for icon in "${Icons[@]}"; do
        local context="${icon%%/*}" name="${icon#*/}"
        [ -s "$root/usr/share/icons/hicolor/scalable/$context/$name.svg" ] || fail "scalable $name.svg is missing"
        for size in "${IconSizes[@]}"; do
            local png="$root/usr/share/icons/hicolor/${size}x$size/$context/$name.png"
            if [ ! -s "$png" ]; then
                fail "$name.png at $size pixels is missing"
            elif [ "$(png_size "$png")" != "${size}x$size" ]; then
                fail "$png is $(png_size "$png"), not ${size}x$size"
            fi
        done
    done

    # The client asks for the names this package installs.
    holds_utf16 "$root/usr/bin/quorvel" "$HelperPath" || fail "the client does not look for the helper at $HelperPath"
    holds_utf16 "$root/usr/bin/quorvel" "$AppId-tray" || fail "the client does not ask the icon theme for $AppId-tray"
    holds_utf16 "$root/usr/bin/quorvel" "$AppId" || fail "the client does not name its desktop entry $AppId"
    # The newest release in the metainfo is this version, so its notes are this release's.
    local release
    release="$(grep -o '<release version="[^"]*"' "$root/usr/share/metainfo/$AppId.metainfo.xml" | head -n1 \
        | cut -d'"' -f2)"
    [ "$release" = "${QUORVEL_EXPECTED_VERSION%-*}" ] \
        || fail "the metainfo's newest release is '$release', the package's version is ${QUORVEL_EXPECTED_VERSION%-*}"
    zcat "$root/usr/share/doc/quorvel/changelog.Debian.gz" | head -n1 | grep -qF "quorvel ($QUORVEL_EXPECTED_VERSION)" \
        || fail "the Debian changelog does not start with this version"
    finish
}

# ---- desktop entry ---------------------------------------------------------------------------------
check_desktop() {
    need dpkg-deb dpkg
    need desktop-file-validate desktop-file-utils
    local entry
    package_file
    unpack "$deb"
    entry="$work/root/usr/share/applications/$AppId.desktop"
    [ -f "$entry" ] || { echo "FAIL: the package has no $AppId.desktop" >&2; exit 1; }
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
    local exec icon
    exec="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
    icon="$(sed -n 's/^Icon=//p' "$entry")"
    [ -x "$work/root/usr/bin/$exec" ] || fail "Exec=$exec is not a program in /usr/bin of the package"
    [ -f "$work/root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon has no icon in the package"
    grep -q '^Categories=.*Network;' "$entry" || fail "the entry is not in the Network category"
    grep -q '^Keywords=.*VPN;' "$entry" || fail "the entry has no VPN keyword"
    finish
}

# ---- AppStream metainfo ----------------------------------------------------------------------------
check_metainfo() {
    need dpkg-deb dpkg
    need appstreamcli appstream
    local metainfo
    package_file
    unpack "$deb"
    metainfo="$work/root/usr/share/metainfo/$AppId.metainfo.xml"
    [ -f "$metainfo" ] || { echo "FAIL: the package has no $AppId.metainfo.xml" >&2; exit 1; }
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
    local launchable
    launchable="$(grep -o '<launchable type="desktop-id">[^<]*' "$metainfo" | cut -d'>' -f2)"
    [ -f "$work/root/usr/share/applications/$launchable" ] || fail "the launchable '$launchable' is not in the package"
    grep -q '<screenshot' "$metainfo" || fail "the metainfo has no screenshot"
    grep -q '<release .*version=' "$metainfo" && grep -q '<description>' "$metainfo" \
        || fail "the metainfo has no release notes"
    finish
}

# ---- polkit action ---------------------------------------------------------------------------------
check_polkit() {
    need dpkg-deb dpkg
    need xmllint libxml2-utils
    local policy
    package_file
    unpack "$deb"
    policy="$work/root$PolicyPath"
    [ -f "$policy" ] || { echo "FAIL: the package has no $PolicyPath" >&2; exit 1; }
    xmllint --noout --nonet "$policy" || fail "the policy is not well-formed XML"
    # polkitd ships the DTD; where it is installed the action is also checked against it.
    if [ -f /usr/share/polkit-1/policyconfig-1.dtd ]; then
        xmllint --noout --nonet --dtdvalid /usr/share/polkit-1/policyconfig-1.dtd "$policy" \
            || fail "the policy does not follow polkit's DTD"
    else
        echo "note: /usr/share/polkit-1/policyconfig-1.dtd is absent (polkitd); checked well-formedness only"
    fi

    local action="//action[@id='com.kestrune.quorvel.tunnel']"
    local exec_path
    exec_path="$(xmllint --nonet --xpath "string($action/annotate[@key='org.freedesktop.policykit.exec.path'])" "$policy")"
    [ "$exec_path" = "$HelperPath" ] || fail "exec.path is '$exec_path', the client runs $HelperPath"
    [ -f "$work/root$exec_path" ] && [ -x "$work/root$exec_path" ] \
        || fail "exec.path $exec_path is not an executable in the package"
    # The helper runs as root: only the active local session may use it without a prompt (as it may
    # change the desktop's network connections); inactive and remote sessions need an administrator.
    local kind expected value
    for kind in allow_any:auth_admin allow_inactive:auth_admin allow_active:yes; do
        expected="${kind#*:}"
        kind="${kind%%:*}"
        value="$(xmllint --nonet --xpath "string($action/defaults/$kind)" "$policy")"
        [ "$value" = "$expected" ] || fail "$kind is '$value', expected '$expected'"
    done
    finish
}

# ---- lintian ---------------------------------------------------------------------------------------
check_lintian() {
    need lintian lintian
    package_file
    # Every tag is printed for the record; only errors fail.
    lintian --allow-root --fail-on error --display-level ">=warning" "$deb" \
        || fail "lintian reports errors"
    finish
}

# ---- install, run, purge ---------------------------------------------------------------------------
installed_by_us=0
readonly TunnelConfig=/etc/wireguard/quorvel.conf

# Runs at exit: purges what this test installed and puts back a tunnel configuration it set aside.
purge_if_ours() {
    if [ "$installed_by_us" = 1 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quorvel >/dev/null 2>&1 || true
    fi
    if [ -n "$work" ] && [ -f "$work/quorvel.conf.saved" ]; then
        mv -f "$work/quorvel.conf.saved" "$TunnelConfig"
    fi
    cleanup_work
}

package_state() {
    dpkg-query -W -f='${db:Status-Abbrev}' quorvel 2>/dev/null | tr -d ' '
}

check_install() {
    [ "$(id -u)" -eq 0 ] || skip "installing the package needs root"
    need apt-get apt
    need unshare util-linux
    local state
    package_file
    state="$(package_state)"
    if [ -n "$state" ] && [ "$state" != un ] && [ "$state" != pn ]; then
        skip "quorvel is already installed here ($state); the test leaves an existing installation alone"
    fi
    # The client talks to the panel at start; it runs in a network namespace with nothing but loopback.
    unshare --net true 2>/dev/null || skip "cannot create a network namespace (unshare --net)"

    work="$(mktemp -d)"
    chmod 755 "$work"
    cp "$deb" "$work/"
    trap purge_if_ours EXIT
    # Purging deletes the tunnel configuration; a developer's own one (sudo route) is set aside meanwhile.
    if [ -e "$TunnelConfig" ]; then
        mv "$TunnelConfig" "$work/quorvel.conf.saved"
    fi
    installed_by_us=1
    if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$work/$(basename "$deb")" \
        >"$work/apt.log" 2>&1; then
        cat "$work/apt.log" >&2
        echo "FAIL: apt-get install failed" >&2
        exit 1
    fi
    [ "$(package_state)" = ii ] || fail "quorvel is not installed after apt-get install"
    dpkg -L quorvel >"$work/files"

    # The helper: root-owned, 0755, not setuid.
    [ "$(stat -c '%U:%G %a' "$HelperPath" 2>/dev/null)" = "root:root 755" ] \
        || fail "$HelperPath is $(stat -c '%U:%G %a' "$HelperPath" 2>&1), not root:root 755"

    # Start the installed client offscreen until it renders its first frame. Qt's own logging shows the
    # frame; the client's VPN log line says whether it found the installed helper.
    mkdir -m 700 "$work/home"
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
        QT_LOGGING_RULES="quorvel.vpn.debug=true;qt.scenegraph.time.renderloop.debug=true" \
        unshare --net sh -c 'ip link set lo up && exec /usr/bin/quorvel' >"$work/client.log" 2>&1 &
    local client=$! seen=0
    for _ in $(seq 1 120); do
        if grep -qi 'frame rendered' "$work/client.log"; then
            seen=1
            break
        fi
        kill -0 "$client" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$client" 2>/dev/null; then
        kill "$client" 2>/dev/null
        wait "$client" 2>/dev/null
    else
        wait "$client"
        fail "the client ended by itself (status $?) before it was stopped"
    fi
    [ "$seen" = 1 ] || fail "the installed client rendered no frame within 60 s"
    grep -qF "VPN: tunnel helper found at $HelperPath" "$work/client.log" \
        || fail "the installed client did not find the helper at $HelperPath"
    [ -f "$work/home/quorvel.box" ] || fail "the client did not open its store in the documents directory"
    if [ "$failures" -gt 0 ]; then
        echo "--- client log" >&2
        cat "$work/client.log" >&2
    else
        grep -m1 -i 'frame rendered' "$work/client.log"
        grep -m1 -F 'VPN: tunnel helper' "$work/client.log"
    fi

    # The configuration the helper writes when a tunnel comes up, which only the purge removes.
    install -D -m 600 /dev/null "$TunnelConfig"
    # A leak block's table and marker, which removing lifts. The table here has no chain, so it drops
    # nothing on this machine meanwhile; a block that was already here is left alone and not checked.
    local block_ours=0
    if command -v nft >/dev/null 2>&1 && ! nft list table inet quorvel >/dev/null 2>&1 \
        && [ ! -e /run/quorvel/blocked ]; then
        nft add table inet quorvel && install -D -m 644 /dev/null /run/quorvel/blocked && block_ours=1
    fi

    # Purge, and nothing of the package stays: its files are gone, and so are its directories unless
    # another package owns them or they still hold other files.
    if ! DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quorvel >"$work/apt.log" 2>&1; then
        cat "$work/apt.log" >&2
        fail "apt-get purge failed"
    fi
    installed_by_us=0
    state="$(package_state)"
    [ -z "$state" ] || [ "$state" = un ] || [ "$state" = pn ] || fail "dpkg still knows quorvel after the purge ($state)"
    local path
    while read -r path; do
        if [ -d "$path" ] && [ ! -L "$path" ]; then
            if [ -z "$(ls -A "$path")" ] && ! dpkg-query -S "$path" >/dev/null 2>&1; then
                fail "empty directory $path left behind"
            fi
        elif [ -e "$path" ] || [ -L "$path" ]; then
            fail "$path left behind"
        fi
    done <"$work/files"
    [ ! -e /usr/libexec/quorvel ] || fail "/usr/libexec/quorvel left behind"
    [ ! -e "$TunnelConfig" ] || fail "$TunnelConfig left behind"
    if [ "$block_ours" = 1 ]; then
        nft list table inet quorvel >/dev/null 2>&1 && fail "the leak block's table inet quorvel left behind"
        [ ! -e /run/quorvel/blocked ] || fail "/run/quorvel/blocked left behind"
    fi
    [ ! -e /usr/share/doc/quorvel ] || fail "/usr/share/doc/quorvel left behind"
    finish
}

case "${1:-}" in
    build) check_build ;;
    contents) check_contents ;;
    desktop) check_desktop ;;
    metainfo) check_metainfo ;;
    polkit) check_polkit ;;
    lintian) check_lintian ;;
    install) check_install ;;
    *)
        echo "usage: $0 build|contents|desktop|metainfo|polkit|lintian|install" >&2
        exit 2
        ;;
esac

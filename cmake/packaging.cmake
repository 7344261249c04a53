# Installation layout and the Debian package (CPack DEB).
#
# CPack rather than debian/ with debhelper: the package is made from this one CMake project and its
# install rules, so `cmake --install`, `scripts/package` and the tests all see the same files, and there
# is no second build system to keep in step. CPack still asks dpkg-shlibdeps for the library Depends.
#
# The version is the project's (project(... VERSION)) and the build number QUORVEL_BUILD_NUMBER: the
# client reports both to the panel (quorvel/settings.h), and the package version is
# "<version>-<build number>", so every build of one version upgrades the one before it.

include(GNUInstallDirs)

if(NOT QUORVEL_BUILD_NUMBER MATCHES "^[1-9][0-9]*$")
    # The client would report a build number that does not parse as 1, and dpkg would refuse the version.
    message(FATAL_ERROR "QUORVEL_BUILD_NUMBER must be a positive whole number, not '${QUORVEL_BUILD_NUMBER}'")
endif()

set(QUORVEL_APP_ID "com.kestrune.quorvel")
set(QUORVEL_PACKAGE_MAINTAINER "Quorvel <support@quorvel.app>" CACHE STRING "Maintainer field of the package")
set(QUORVEL_HOMEPAGE_URL "https://quorvel.app" CACHE STRING "Homepage field of the package")

# The client looks for its root helper in /usr/libexec/quorvel only, and the polkit action names that
# path; any other prefix installs a helper that nothing runs.
set(QUORVEL_HELPER_INSTALL_PATH "${CMAKE_INSTALL_FULL_LIBEXECDIR}/quorvel/quorvel-tunnel")
if(NOT QUORVEL_HELPER_INSTALL_PATH STREQUAL "/usr/libexec/quorvel/quorvel-tunnel")
    message(STATUS "Quorvel: the tunnel helper installs to ${QUORVEL_HELPER_INSTALL_PATH}, but the client "
                   "and its polkit action use /usr/libexec/quorvel/quorvel-tunnel (install with the prefix /usr)")
endif()

# The root helper is hardened as a distribution would build it; the other programs keep the flags they
# are tested with, so the package build reuses the test build's compiler cache.
target_compile_options(quorvel-tunnel PRIVATE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
target_link_options(quorvel-tunnel PRIVATE "LINKER:-z,relro" "LINKER:-z,now")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(_pkg_src "${PROJECT_SOURCE_DIR}/packaging")
set(_pkg_out "${PROJECT_BINARY_DIR}/packaging")
set(_doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvel")

# ---- Desktop integration ---------------------------------------------------------------------------
install(FILES "${_pkg_src}/${QUORVEL_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install(FILES "${_pkg_src}/${QUORVEL_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")

# Icons: the application mark (apps) and the tray mark (status), each as the scalable SVG and as PNGs
# rendered from it at build time.
set(QUORVEL_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(_icons "${QUORVEL_APP_ID}:apps" "${QUORVEL_APP_ID}-tray:status")
find_program(RSVG_CONVERT rsvg-convert)
set(_icon_pngs "")
foreach(icon IN LISTS _icons)
    string(REPLACE ":" ";" icon "${icon}")
    list(GET icon 0 name)
    list(GET icon 1 context)
    set(svg "${_pkg_src}/icons/${name}.svg")
    install(FILES "${svg}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/${context}")
    if(NOT RSVG_CONVERT)
        continue()
    endif()
    foreach(size IN LISTS QUORVEL_ICON_SIZES)
        set(png "${_pkg_out}/icons/${size}x${size}/${name}.png")
        add_custom_command(OUTPUT "${png}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${_pkg_out}/icons/${size}x${size}"
            COMMAND "${RSVG_CONVERT}" --width ${size} --height ${size} --format png --output "${png}" "${svg}"
            DEPENDS "${svg}"
            COMMENT "Rendering ${name}.png at ${size} pixels"
            VERBATIM)
        list(APPEND _icon_pngs "${png}")
        install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/${context}")
    endforeach()
endforeach()
if(RSVG_CONVERT)
    add_custom_target(quorvel_icons ALL DEPENDS ${_icon_pngs})
else()
    message(STATUS "Quorvel: rsvg-convert not found (Debian package librsvg2-bin): only the SVG icons install")
endif()

# ---- Manual pages and documentation (compressed as Debian expects) -------------------------------
set(_gz_files "")
function(_quorvel_gzip source output)
    add_custom_command(OUTPUT "${output}"
        COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" gzip "${source}" "${output}"
        DEPENDS "${source}"
        VERBATIM)
    set(_gz_files ${_gz_files} "${output}" PARENT_SCOPE)
endfunction()

foreach(page quorvel.1 quorvel-store.1)
    _quorvel_gzip("${_pkg_src}/man/${page}" "${_pkg_out}/man/${page}.gz")
    install(FILES "${_pkg_out}/man/${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()
# The root helper is for the administrator, not for users' shells: section 8.
_quorvel_gzip("${_pkg_src}/man/quorvel-tunnel.8" "${_pkg_out}/man/quorvel-tunnel.8.gz")
install(FILES "${_pkg_out}/man/quorvel-tunnel.8.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man8")

# The Debian changelog names this build; the release notes live in the metainfo. Its date honours
# SOURCE_DATE_EPOCH (scripts/package sets it to the last commit's time).
set(QUORVEL_PACKAGE_VERSION "${PROJECT_VERSION}-${QUORVEL_BUILD_NUMBER}")
string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT "${_pkg_out}/changelog.Debian" CONTENT "quorvel (${QUORVEL_PACKAGE_VERSION}) stable; urgency=medium

  * Quorvel ${PROJECT_VERSION}, build ${QUORVEL_BUILD_NUMBER}. The release notes are in
    /usr/share/metainfo/${QUORVEL_APP_ID}.metainfo.xml.

 -- ${QUORVEL_PACKAGE_MAINTAINER}  ${_changelog_date}
")
_quorvel_gzip("${_pkg_out}/changelog.Debian" "${_pkg_out}/changelog.Debian.gz")
install(FILES "${_pkg_out}/changelog.Debian.gz" DESTINATION "${_doc_dir}")

add_custom_target(quorvel_docs ALL DEPENDS ${_gz_files})

# The copyright file, and the licences of the fonts compiled into the client, as shipped with them.
install(FILES "${_pkg_src}/copyright" DESTINATION "${_doc_dir}")
file(GLOB _font_licences "${PROJECT_SOURCE_DIR}/assets/fonts/*.txt")
install(FILES ${_font_licences} DESTINATION "${_doc_dir}/fonts")

# ---- The Debian package --------------------------------------------------------------------------
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorvel")
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${QUORVEL_BUILD_NUMBER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORVEL_HOMEPAGE_URL}")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "WireGuard VPN client for Quorvel accounts
Quorvel connects this computer to a location of your Quorvel account's VPN. It
asks the account's service for a WireGuard tunnel and brings it up with the
system's WireGuard tools, through a small root helper that polkit authorises.
It also manages the account and its devices, runs a speed test and shows the
public address, in one window with a tray icon.
.
The package also contains quorvel-store, which inspects and edits the client's
local store from a terminal.")

# Libraries come from dpkg-shlibdeps. The rest are run or loaded at run time: the WireGuard tools and
# pkexec (the tunnel), nft (the leak block), ip (is the tunnel up?), xdg-user-dir (where the store lives)
# and the QML modules the window is built from.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "wireguard-tools, pkexec | policykit-1, nftables, iproute2, xdg-user-dirs, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-window, qml6-module-qtquick-layouts, qml6-module-qtqml-workerscript")
# wireguard-go only where the kernel lacks WireGuard; resolvconf only for configurations that set DNS.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wireguard-go")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openresolv | resolvconf")

# Removing brings down a tunnel left up and lifts a leak block; purging deletes the configuration the
# helper wrote.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_pkg_src}/debian/prerm;${_pkg_src}/debian/postrm")

include(CPack)

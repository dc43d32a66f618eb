# Debian packages through CPack, one per install component (scripts/package builds them):
#   pellandry        the game, pellandry-cli, the desktop's menu entry, icons and AppStream metadata
#   pellandry-relay  the room server, its systemd unit and options, and the web build it serves
# Their dependencies on libraries come from the built programs (dpkg-shlibdeps); only what no program links
# is named here.
include(GNUInstallDirs)

set(PELLANDRY_PACKAGE_MAINTAINER "The Pellandry developers <maintainers@pellandry.invalid>"
    CACHE STRING "Name <address> of the Debian packages' maintainer")
set(PELLANDRY_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the packages' version")
set(PELLANDRY_DEBIAN_VERSION ${PROJECT_VERSION}-${PELLANDRY_DEBIAN_REVISION})

# Each package's doc folder holds the same copyright file and changelog, as Debian asks of every package.
configure_file(${PROJECT_SOURCE_DIR}/deploy/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
                   COMMAND ${PELLANDRY_GZIP} -9 -n -k -f ${PROJECT_BINARY_DIR}/debian/changelog.Debian
                   DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian
                   VERBATIM)
add_custom_target(pellandry-debian-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
foreach(pair "game;pellandry" "relay;pellandry-relay")
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/deploy/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellandry)
set(CPACK_PACKAGE_VENDOR "The Pellandry developers")
set(CPACK_PACKAGE_CONTACT ${PELLANDRY_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The programs' and unit's paths are the configured prefix's (scripts/package gives /usr).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL game relay)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PELLANDRY_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PELLANDRY_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE pellandry)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Maintainer scripts as 0755 and the control files as 0644, whatever the checkout gave them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME pellandry)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The fonts are opened by path, not linked.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")
# A banner's link opens in the browser through xdg-open.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "xdg-utils")
# CPack indents each line after the first, the summary, and turns an empty one into Debian's " .".
set(CPACK_COMPONENT_GAME_DESCRIPTION "cribbage hands on a five-by-five grid
Two players take turns placing the top card of their stack on a five-by-five
grid around a starter card. When the board is full, one player scores the five
rows and the other the five columns, each as a cribbage hand, and the dealer
scores the diagonal crib too; the first to 121 ends the game.

Play against the computer at four levels, with a friend at the same machine,
or online through a room server (package pellandry-relay). pellandry-cli
scores hands, deals, shows the computer's choices and plays whole matches from
the command line.")

set(CPACK_DEBIAN_RELAY_PACKAGE_NAME pellandry-relay)
set(CPACK_DEBIAN_RELAY_PACKAGE_SECTION net)
# adduser makes its user; init-system-helpers enables and starts its unit.
set(CPACK_DEBIAN_RELAY_PACKAGE_DEPENDS "adduser, init-system-helpers (>= 1.52)")
set(CPACK_COMPONENT_RELAY_DESCRIPTION "room server of Pellandry's online games, with the web game
pellandry-relay lets two Pellandry players on two machines meet in a room
under a four-letter code and play a match; it also serves the game's web
build, to play in a browser.

The package runs it as a systemd service under a user of its own, listening
on 127.0.0.1:4121 (options in /etc/default/pellandry-relay), with /healthz
and /metrics beside the rooms.")
configure_file(${PROJECT_SOURCE_DIR}/deploy/debian/relay/conffiles.in ${PROJECT_BINARY_DIR}/debian/relay/conffiles @ONLY)
set(CPACK_DEBIAN_RELAY_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/deploy/debian/relay/postinst
    ${PROJECT_SOURCE_DIR}/deploy/debian/relay/prerm
    ${PROJECT_SOURCE_DIR}/deploy/debian/relay/postrm
    ${PROJECT_BINARY_DIR}/debian/relay/conffiles)

include(CPack)

# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` in the build folder (tools/package.sh does the whole of it):
# three packages for /usr, one a component of the install (cmake/Install.cmake):
#   quorrel_VERSION_ARCH.deb         the game, the playtest, their data, the desktop's files
#   quorrel-server_VERSION_ARCH.deb  the race server, with its systemd unit, and the list of servers
#   quorrel-data_VERSION_all.deb     the level's models, which both of them read
# Each program package's Depends is worked out by dpkg-shlibdeps (package
# dpkg-dev) from the libraries its own programs load, so the server's names no
# graphics or audio library (Bullet it needs: it plays the levels; SQLite and
# libpq too, where it keeps records), and names the data package of the same
# version.
set(QUORREL_MAINTAINER "Quorrel developers <quorrel@example.org>" CACHE STRING "The packages' maintainer")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorrel developers")
set(CPACK_PACKAGE_CONTACT ${QUORREL_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORREL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QUORREL_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUORREL_HOMEPAGE})
endif()

set(CPACK_DEBIAN_GAME_PACKAGE_NAME quorrel)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "quorrel-data (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_GAME_DESCRIPTION "first-person 3D climbing game
Quorrel builds a random level of eroded terrain, towers, a pyramid and a
loose box; climb above height 60 to win, against your own ghost or other
players over the network. A level can be built again from its seed.
.
The package holds the game (quorrel), the autopilot's playtest
(quorrel_playtest) and their data. The game needs an X display and
OpenGL 3.3.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quorrel-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "quorrel-data (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_SERVER_DESCRIPTION "dedicated race server for Quorrel
Quorrel is a first-person 3D climbing game. This package holds its
dedicated race server (quorrel_server), which hosts races between several
players without a window, sound or OpenGL, and a systemd unit that runs it
as a service of its own. It plays every player's run of the level itself,
from the players' inputs, and judges the wins by its own runs. With
--records it keeps records too: runs the games submit, replayed and ranked
on a board per seed, in SQLite or in a PostgreSQL several servers share.
.
It also holds the list of servers (quorrel_list), which servers register
with and games ask, to find races over the internet.")
set(CPACK_DEBIAN_DATA_PACKAGE_NAME quorrel-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DATA_DESCRIPTION "level models for Quorrel
Quorrel is a first-person 3D climbing game. This package holds the models
of its levels (the pyramid and the towers), which the game (package quorrel)
draws and climbs and the dedicated race server (package quorrel-server)
plays, so that both build the same level from the same seed.")
include(CPack)

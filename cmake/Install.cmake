# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where, laid out as Debian lays out games: the
# programs in games/, their data in share/games/quorrel, under the prefix.
# Each file belongs to one of three components, which the packages follow:
# `game` (quorrel: the game, the playtest, their data and the desktop's files),
# `server` (quorrel-server: the race server, its systemd unit and the list of
# servers) and `data`
# (quorrel-data: the level's models, which the game and the server both read,
# since the server plays every player's run of the level itself).
include(GNUInstallDirs)
set(QUORREL_GAMES_DIR games CACHE STRING "Where the programs go, under the prefix")
set(QUORREL_GAMES_DATA_DIR share/games/quorrel CACHE STRING "Where the game's data goes, under the prefix")

# The programs find their data by this relative path from their own folder
# (core/datadir.h), so an installed tree can move and holds no build path.
file(RELATIVE_PATH data_from_programs /prefix/${QUORREL_GAMES_DIR} /prefix/${QUORREL_GAMES_DATA_DIR})
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/datalayout.h
     CONTENT "#define QUORREL_INSTALLED_DATA_FROM_PROGRAMS \"@data_from_programs@\"\n" @ONLY)

# Installing (and cpack, which installs) takes the build as it is instead of
# first bringing the whole tree up to date: the package test then cannot
# rebuild binaries under the other tests running beside it. Build, then install.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS quorrel quorrel_playtest RUNTIME DESTINATION ${QUORREL_GAMES_DIR} COMPONENT game)
install(TARGETS quorrel_server quorrel_list RUNTIME DESTINATION ${QUORREL_GAMES_DIR} COMPONENT server)

# The icons go to the desktop's theme; the data folder keeps only the one the
# window shows (core/windowicon.h).
install(DIRECTORY data/ DESTINATION ${QUORREL_GAMES_DATA_DIR} COMPONENT game PATTERN icons EXCLUDE
        PATTERN pyramid.obj EXCLUDE PATTERN tower.obj EXCLUDE)
install(FILES data/pyramid.obj data/tower.obj DESTINATION ${QUORREL_GAMES_DATA_DIR} COMPONENT data)
install(FILES data/icons/hicolor/64x64/apps/quorrel.png
        DESTINATION ${QUORREL_GAMES_DATA_DIR}/icons/hicolor/64x64/apps COMPONENT game)
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT game)
install(FILES app/package/quorrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)

# Written into the packages (Homepage) and the AppStream metadata only when
# there is one to point at.
set(QUORREL_HOMEPAGE "" CACHE STRING "The project's home page, if any")
set(QUORREL_BUGTRACKER "" CACHE STRING "Where the project takes bug reports, if anywhere")
set(QUORREL_METAINFO_URLS "")
if(QUORREL_HOMEPAGE)
  string(APPEND QUORREL_METAINFO_URLS "  <url type=\"homepage\">${QUORREL_HOMEPAGE}</url>\n")
endif()
if(QUORREL_BUGTRACKER)
  string(APPEND QUORREL_METAINFO_URLS "  <url type=\"bugtracker\">${QUORREL_BUGTRACKER}</url>\n")
endif()

# The files that carry the version and the release's day, filled in here.
set(package_dir ${CMAKE_CURRENT_BINARY_DIR}/package)
configure_file(app/package/io.github.quorrel.Quorrel.metainfo.xml.in
               ${package_dir}/io.github.quorrel.Quorrel.metainfo.xml @ONLY)
install(FILES ${package_dir}/io.github.quorrel.Quorrel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

# Debian wants the changelog and the manual pages compressed, and without a
# time stamp in the gzip header (-n), so that a rebuild gives the same package.
set(packaged_docs)
foreach(page quorrel.6 quorrel_playtest.6 quorrel_server.6 quorrel_list.6)
  configure_file(app/package/${page}.in ${package_dir}/${page} @ONLY)
endforeach()
foreach(doc quorrel.6 quorrel_playtest.6 quorrel_server.6 quorrel_list.6 changelog)
  if(doc STREQUAL changelog)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/app/package/changelog)
  else()
    set(source ${package_dir}/${doc})
  endif()
  add_custom_command(OUTPUT ${package_dir}/${doc}.gz
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${source} ${package_dir}/${doc}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND packaged_docs ${package_dir}/${doc}.gz)
endforeach()
add_custom_target(quorrel_packaged_docs ALL DEPENDS ${packaged_docs})

install(FILES ${package_dir}/quorrel.6.gz ${package_dir}/quorrel_playtest.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${package_dir}/quorrel_server.6.gz ${package_dir}/quorrel_list.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT server)
# Each package carries the licence and the changelog. The version has no
# Debian revision, which makes the packages native ones: changelog.gz, not
# changelog.Debian.gz.
install(FILES app/package/copyright ${package_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorrel COMPONENT game)
install(FILES app/package/copyright ${package_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorrel-server COMPONENT server)
install(FILES app/package/copyright ${package_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorrel-data COMPONENT data)

# The server's systemd unit names the installed program, so it is written at
# install time, when the prefix is known. Installed to /usr, as the package
# is, it goes to /lib/systemd/system, where Debian 12 keeps a package's units;
# under any other prefix to PREFIX/lib/systemd/system. (file(INSTALL) is what
# install(FILES) runs; called here, the destination is not put under the prefix.)
install(CODE "
  set(QUORREL_SERVER_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${QUORREL_GAMES_DIR}/quorrel_server\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/app/package/quorrel-server.service.in\"
                 \"${package_dir}/quorrel-server.service\" @ONLY)
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(unit_dir /lib/systemd/system)
  else()
    set(unit_dir \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
  endif()
  file(INSTALL DESTINATION \"\${unit_dir}\" TYPE FILE FILES \"${package_dir}/quorrel-server.service\")
" COMPONENT server)

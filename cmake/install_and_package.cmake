# What `cmake --install` puts under the prefix, which is also what the Debian
# package of debian/ holds.

include(GNUInstallDirs)

# Directories made by the install are world-readable whatever the umask of
# whoever builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tovla tovla-check tovla-index RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/tovla.1 doc/tovla-check.1 doc/tovla-index.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The sample index, laid out as under a board's root, so that a fresh install
# can be tried at once with TOVLA_ROOT pointing at it.
install(FILES examples/FBB/BIN/TOVLA.DAT DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/FBB/BIN)

# The board adapter, for the sysop to copy or link into the board's pg
# directory as pg/tovla. It is run by the board, never by a user, so it goes
# where programs run by other programs go. A copy in pg/ can no longer find
# the program or its settings beside itself, so the install writes their
# full paths into it. They are worked out when the install runs, not when
# the build is configured: the Debian package installs under /usr, and
# `cmake --install --prefix` may name yet another. The settings file follows
# the usual rule for the system configuration directory: /etc for the
# prefixes / and /usr, /etc/opt/... for /opt/..., else etc under the prefix.
install(CODE "
  set(tovlaBinDir \"${CMAKE_INSTALL_BINDIR}\")
  set(tovlaSysconfDir \"${CMAKE_INSTALL_SYSCONFDIR}\")
  set(tovlaBoardSource \"${CMAKE_CURRENT_SOURCE_DIR}/board/fbb\")
  set(tovlaBoardBuilt \"${CMAKE_CURRENT_BINARY_DIR}/board/fbb\")
")
install(CODE [[
  if(NOT IS_ABSOLUTE "${tovlaBinDir}")
    set(tovlaBinDir "${CMAKE_INSTALL_PREFIX}/${tovlaBinDir}")
  endif()
  if(IS_ABSOLUTE "${tovlaSysconfDir}")
  elseif(CMAKE_INSTALL_PREFIX MATCHES "^/(usr/?)?$")
    set(tovlaSysconfDir "/etc")
  elseif(CMAKE_INSTALL_PREFIX MATCHES "^/opt/")
    set(tovlaSysconfDir "/etc${CMAKE_INSTALL_PREFIX}")
  else()
    set(tovlaSysconfDir "${CMAKE_INSTALL_PREFIX}/${tovlaSysconfDir}")
  endif()
  # The adapter holds both paths between single quotes.
  string(REPLACE "'" "'\\''" TOVLA_INSTALLED_PROGRAM "${tovlaBinDir}/tovla")
  string(REPLACE "'" "'\\''" TOVLA_CONFIGURATION "${tovlaSysconfDir}/default/tovla")
  configure_file("${tovlaBoardSource}/tovla" "${tovlaBoardBuilt}/tovla" @ONLY)
  file(INSTALL DESTINATION "${tovlaSysconfDir}/default" TYPE FILE RENAME tovla
    FILES "${tovlaBoardSource}/tovla.default")
]])
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/board/fbb/tovla DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tovla/fbb)

# The Debian package (debian/) is native: the project packages itself, so
# its version is the program's, with no Debian revision, and its changelog
# must open with that version.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelogTop LIMIT_COUNT 1)
if(NOT changelogTop MATCHES "^tovla \\(([^ )]+)\\) ")
  message(FATAL_ERROR "debian/changelog does not open with an entry 'tovla (VERSION)': ${changelogTop}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog opens with version ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}: add an entry")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)

# What `cmake --install` puts under the prefix, which is also what the Debian
# package of debian/ holds.

include(GNUInstallDirs)

# Directories made by the install are world-readable whatever the umask of
# whoever builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS ${tovlaPrograms} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page of each program, a line each; the package's test of the
# installed files sees that every program on PATH has its page.
set(tovlaManualPages
  doc/tovla.1
  doc/tovla-find.1
  doc/tovla-check.1
  doc/tovla-index.1
  doc/tovla-session.1
)
install(FILES ${tovlaManualPages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The sample index, laid out as under a board's root, so that a fresh install
# can be tried at once with TOVLA_ROOT pointing at it.
install(FILES examples/FBB/BIN/TOVLA.DAT DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/FBB/BIN)

# The programs through which a board runs tovla, for the sysop to copy or
# link into the board's own directories. They are run by the board, never by
# a user, so they go where programs run by other programs go. A copy can no
# longer find the program, its settings or the shared part beside itself, so
# the install writes their full paths into the files. They are worked out
# when the install runs, not when the build is configured: the Debian package
# installs under /usr, and `cmake --install --prefix` may name yet
# another. The settings file follows the usual rule for the system
# configuration directory: /etc for the prefixes / and /usr, /etc/opt/...
# for /opt/..., else etc under the prefix.
#
# tovla_install_board(BOARD SETTINGS SHARED PROGRAMS...) installs, from
# board/BOARD, the PROGRAMS under libexec/tovla/BOARD, the SHARED files
# (a list), which are no programs, under share/tovla/BOARD, and BOARD's
# SETTINGS.default as default/SETTINGS in the configuration directory. The
# programs read the first of the SHARED files and find the others beside
# it. Every file may name @TOVLA_INSTALLED_PROGRAM@, @TOVLA_CONFIGURATION@
# and @TOVLA_BOARD_COMMON@ (the first SHARED file), each put in as the
# inside of a single-quoted shell word.
function(tovla_install_board board settings shared)
  list(GET shared 0 common)
  set(source "${CMAKE_CURRENT_SOURCE_DIR}/board/${board}")
  set(built "${CMAKE_CURRENT_BINARY_DIR}/board/${board}")
  set(libexec "${CMAKE_INSTALL_LIBEXECDIR}/tovla/${board}")
  set(data "${CMAKE_INSTALL_DATADIR}/tovla/${board}")
  install(CODE "
    set(tovlaBinDir \"${CMAKE_INSTALL_BINDIR}\")
    set(tovlaSysconfDir \"${CMAKE_INSTALL_SYSCONFDIR}\")
    set(tovlaDataDir \"${data}\")
    set(tovlaBoardSource \"${source}\")
    set(tovlaBoardBuilt \"${built}\")
    set(tovlaCommon \"${common}\")
    set(tovlaBoardFiles \"${shared};${ARGN}\")
    set(tovlaSettingsName \"${settings}\")
  ")
  install(CODE [[
    foreach(directory tovlaBinDir tovlaDataDir)
      if(NOT IS_ABSOLUTE "${${directory}}")
        set(${directory} "${CMAKE_INSTALL_PREFIX}/${${directory}}")
      endif()
    endforeach()
    if(IS_ABSOLUTE "${tovlaSysconfDir}")
    elseif(CMAKE_INSTALL_PREFIX MATCHES "^/(usr/?)?$")
      set(tovlaSysconfDir "/etc")
    elseif(CMAKE_INSTALL_PREFIX MATCHES "^/opt/")
      set(tovlaSysconfDir "/etc${CMAKE_INSTALL_PREFIX}")
    else()
      set(tovlaSysconfDir "${CMAKE_INSTALL_PREFIX}/${tovlaSysconfDir}")
    endif()
    string(REPLACE "'" "'\\''" TOVLA_INSTALLED_PROGRAM "${tovlaBinDir}/tovla")
    string(REPLACE "'" "'\\''" TOVLA_CONFIGURATION "${tovlaSysconfDir}/default/${tovlaSettingsName}")
    string(REPLACE "'" "'\\''" TOVLA_BOARD_COMMON "${tovlaDataDir}/${tovlaCommon}")
    foreach(file IN LISTS tovlaBoardFiles)
      configure_file("${tovlaBoardSource}/${file}" "${tovlaBoardBuilt}/${file}" @ONLY)
    endforeach()
    file(INSTALL DESTINATION "${tovlaSysconfDir}/default" TYPE FILE RENAME "${tovlaSettingsName}"
      FILES "${tovlaBoardSource}/${tovlaSettingsName}.default")
  ]])
  list(TRANSFORM shared PREPEND "${built}/" OUTPUT_VARIABLE sharedFiles)
  install(FILES ${sharedFiles} DESTINATION "${data}")
  list(TRANSFORM ARGN PREPEND "${built}/" OUTPUT_VARIABLE programs)
  install(PROGRAMS ${programs} DESTINATION "${libexec}")
endfunction()

# An FBB board runs tovla as a PG program (tovla) or as the server of its
# mail (tovlasrv), which writes its answer with answer.awk and reads the
# board's configuration with fbb_conf.awk.
tovla_install_board(fbb tovla "common.sh;answer.awk;fbb_conf.awk" tovla tovlasrv)

# A node's set-up: the systemd socket unit that serves tovla-session on the
# loopback port a LinBPQ node connects to, and its service, as examples for
# the sysop to copy and enable; the install enables nothing. The service
# names the program by its full path, worked out when the install runs, as
# for the board's programs.
set(nodeSource "${CMAKE_CURRENT_SOURCE_DIR}/board/node")
set(nodeBuilt "${CMAKE_CURRENT_BINARY_DIR}/board/node")
install(CODE "
  set(tovlaBinDir \"${CMAKE_INSTALL_BINDIR}\")
  set(tovlaNodeSource \"${nodeSource}\")
  set(tovlaNodeBuilt \"${nodeBuilt}\")
")
install(CODE [[
  if(NOT IS_ABSOLUTE "${tovlaBinDir}")
    set(tovlaBinDir "${CMAKE_INSTALL_PREFIX}/${tovlaBinDir}")
  endif()
  set(TOVLA_SESSION_PROGRAM "${tovlaBinDir}/tovla-session")
  configure_file("${tovlaNodeSource}/tovla-session@.service" "${tovlaNodeBuilt}/tovla-session@.service" @ONLY)
]])
install(FILES "${nodeBuilt}/tovla-session@.service" "${nodeSource}/tovla-session.socket"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/tovla/node")

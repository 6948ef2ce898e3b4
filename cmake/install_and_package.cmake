# What `cmake --install` puts under the prefix, and the Debian package that
# `cpack -G DEB` makes of it in the build tree.

include(GNUInstallDirs)

# Directories made by the install are world-readable whatever the umask of
# whoever builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tovla tovla-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/tovla.1 doc/tovla-check.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The sample index, laid out as under a board's root, so that a fresh install
# can be tried at once with TOVLA_ROOT pointing at it.
install(FILES examples/FBB/BIN/TOVLA.DAT DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/FBB/BIN)

# The programs through which a board runs tovla, for the sysop to copy or
# link into the board's own directories. They are run by the board, never by
# a user, so they go where programs run by other programs go. A copy can no
# longer find the program, its settings or the shared part beside itself, so
# the install writes their full paths into the files. They are worked out
# when the install runs, not when the build is configured: cpack installs
# under its own prefix (/usr), and `cmake --install --prefix` may name yet
# another. The settings file follows the usual rule for the system
# configuration directory: /etc for the prefixes / and /usr, /etc/opt/...
# for /opt/..., else etc under the prefix.
#
# tovla_install_board(BOARD SETTINGS SHARED PROGRAMS...) installs, from
# board/BOARD, the PROGRAMS and the SHARED file that they all read under
# libexec/tovla/BOARD, and BOARD's SETTINGS.default as default/SETTINGS in
# the configuration directory. Every file may name @TOVLA_INSTALLED_PROGRAM@,
# @TOVLA_CONFIGURATION@ and @TOVLA_BOARD_COMMON@, each put in as the inside
# of a single-quoted shell word.
function(tovla_install_board board settings shared)
  set(source "${CMAKE_CURRENT_SOURCE_DIR}/board/${board}")
  set(built "${CMAKE_CURRENT_BINARY_DIR}/board/${board}")
  set(libexec "${CMAKE_INSTALL_LIBEXECDIR}/tovla/${board}")
  install(CODE "
    set(tovlaBinDir \"${CMAKE_INSTALL_BINDIR}\")
    set(tovlaSysconfDir \"${CMAKE_INSTALL_SYSCONFDIR}\")
    set(tovlaLibexecDir \"${libexec}\")
    set(tovlaBoardSource \"${source}\")
    set(tovlaBoardBuilt \"${built}\")
    set(tovlaBoardFiles \"${shared};${ARGN}\")
    set(tovlaSettingsName \"${settings}\")
  ")
  install(CODE [[
    foreach(directory tovlaBinDir tovlaLibexecDir)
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
    list(GET tovlaBoardFiles 0 tovlaShared)
    string(REPLACE "'" "'\\''" TOVLA_INSTALLED_PROGRAM "${tovlaBinDir}/tovla")
    string(REPLACE "'" "'\\''" TOVLA_CONFIGURATION "${tovlaSysconfDir}/default/${tovlaSettingsName}")
    string(REPLACE "'" "'\\''" TOVLA_BOARD_COMMON "${tovlaLibexecDir}/${tovlaShared}")
    foreach(file IN LISTS tovlaBoardFiles)
      configure_file("${tovlaBoardSource}/${file}" "${tovlaBoardBuilt}/${file}" @ONLY)
    endforeach()
    file(INSTALL DESTINATION "${tovlaSysconfDir}/default" TYPE FILE RENAME "${tovlaSettingsName}"
      FILES "${tovlaBoardSource}/${tovlaSettingsName}.default")
  ]])
  install(FILES "${built}/${shared}" DESTINATION "${libexec}")
  list(TRANSFORM ARGN PREPEND "${built}/" OUTPUT_VARIABLE programs)
  install(PROGRAMS ${programs} DESTINATION "${libexec}")
endfunction()

# An FBB board runs tovla as a PG program (tovla) or as the server of its
# mail (tovlasrv).
tovla_install_board(fbb tovla common.sh tovla tovlasrv)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovla)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tovla developers")
set(CPACK_PACKAGE_CONTACT "Tovla developers <tovla@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list antenna articles by topic for a packet-radio board")
# Lines of the long description stay short, the way the package's control
# file shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tovla answers one request of a packet-radio bulletin board's user:"
  "given one of seven antenna topic codes, it prints the magazine articles"
  "on that topic from a plain text index file, under a heading and with a"
  "closing banner, with CR LF line ends and code page 437 text, byte for"
  "byte as the board passes them on. Without a code it prints a usage"
  "screen. Every run ends with exit status 0."
  "."
  "The package also holds tovla-check, which checks an index file the way"
  "tovla reads it, and the adapter through which an FBB board runs tovla"
  "as a PG program, with its settings file.")
# The programs are stripped, and the files Debian asks for added, by
# finish_debian_package.cmake on the staged files.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/finish_debian_package.cmake)
set(CPACK_TOVLA_STRIP ${CMAKE_STRIP})
set(CPACK_TOVLA_SOURCE_DIRECTORY ${PROJECT_SOURCE_DIR})
set(CPACK_TOVLA_DEBIAN_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/debian)
# Every file the package puts under /etc is a conffile, which an upgrade
# never overwrites once the sysop has changed it; the list is written when
# the files are staged.
set(CPACK_TOVLA_CONFFILES ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CPACK_TOVLA_CONFFILES})

set(CPACK_DEBIAN_PACKAGE_NAME tovla)
# The package is native: the project packages itself, so its version is the
# program's, with no Debian revision, and its changelog must open with that
# version.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog changelogTop LIMIT_COUNT 1)
if(NOT changelogTop MATCHES "^tovla \\(([^ )]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog does not open with an entry 'tovla (VERSION)': ${changelogTop}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/debian/changelog opens with version ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}: add an entry")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tovla developers <tovla@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time dependencies are read off the binary by dpkg-shlibdeps; a
# statically linked binary has none, and then the package has none either.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

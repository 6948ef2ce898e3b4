# Run by CPack on the files staged for the Debian package, just before it
# packs them: what Debian asks of a package and a plain `cmake --install`
# has no use for. Every manual page is compressed, whoever installed it, and
# every program is stripped of the sections a run never reads.

set(prefix "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(documents "${prefix}/share/doc/${CPACK_DEBIAN_PACKAGE_NAME}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# gzip -n leaves out the name and time of the file, so that the same
# sources always give the same package.
function(compress source target)
  execute_process(COMMAND gzip -9n INPUT_FILE "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n failed on ${source}")
  endif()
  file(CHMOD "${target}" PERMISSIONS ${readable})
endfunction()

file(GLOB_RECURSE pages LIST_DIRECTORIES false "${prefix}/share/man/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    compress("${page}" "${page}.gz")
    file(REMOVE "${page}")
  endif()
endforeach()

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_TOVLA_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${CPACK_TOVLA_STRIP} failed on ${file}")
    endif()
  endif()
endforeach()

# A native package's changelog is changelog.gz.
compress("${CPACK_TOVLA_DEBIAN_DIRECTORY}/changelog" "${documents}/changelog.gz")

# The copyright file in Debian's machine-readable form, with the licence's
# own text as the project ships it.
file(READ "${CPACK_TOVLA_SOURCE_DIRECTORY}/LICENSE" license)
string(FIND "${license}" "Permission is hereby granted" start)
if(start LESS 0)
  message(FATAL_ERROR "LICENSE holds no permission notice")
endif()
string(SUBSTRING "${license}" ${start} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
set(licenseText " ${license}")
configure_file("${CPACK_TOVLA_DEBIAN_DIRECTORY}/copyright.in" "${documents}/copyright" @ONLY)
file(CHMOD "${documents}/copyright" PERMISSIONS ${readable})

file(GLOB_RECURSE settings LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
  "${CPACK_TEMPORARY_DIRECTORY}/etc/*")
list(SORT settings)
list(TRANSFORM settings PREPEND "/")
list(JOIN settings "\n" conffiles)
if(conffiles)
  string(APPEND conffiles "\n")
endif()
file(WRITE "${CPACK_TOVLA_CONFFILES}" "${conffiles}")

file(MAKE_DIRECTORY "${prefix}/share/lintian/overrides")
file(CHMOD "${prefix}/share/lintian" "${prefix}/share/lintian/overrides"
  PERMISSIONS ${readable} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
configure_file("${CPACK_TOVLA_DEBIAN_DIRECTORY}/lintian-overrides"
  "${prefix}/share/lintian/overrides/${CPACK_DEBIAN_PACKAGE_NAME}" COPYONLY)
file(CHMOD "${prefix}/share/lintian/overrides/${CPACK_DEBIAN_PACKAGE_NAME}" PERMISSIONS ${readable})

# Included by the install's code when it runs: makes tovlaBinDir and
# tovlaDataDir absolute under CMAKE_INSTALL_PREFIX, and sets tovlaSysconfDir
# by the usual rule for the system configuration directory: /etc for the
# prefixes / and /usr, /etc/opt/... for /opt/..., else etc under the prefix.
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

# Two ways out of a build:
#
# - The distribution zip: plix6.p, the user guide and the example scenes, made
#   by CPack from the install component "module" only.
#     cmake --build build-win --target package  -> build-win/plix6-<version>-win64.zip
#   On Linux the same target makes plix6-<version>-linux-x86_64.zip with the
#   shared-object build of the module.
# - An install a render farm can use, the component "sandbox": plix-sandbox
#   with plix6.p beside it in bin/, the Blender add-on and the examples in
#   share/plix6/.
#     cmake --install build --prefix ~/.local          (no root needed)
#     cd build && cpack -G DEB                         -> plix-sandbox_<version>_amd64.deb (/usr)
#   The zip's files are left out of a plain install (EXCLUDE_FROM_ALL).

include(GNUInstallDirs)
set(PLIX_PACKAGE_COMPONENT module)

install(TARGETS plix6
  LIBRARY DESTINATION . COMPONENT ${PLIX_PACKAGE_COMPONENT} EXCLUDE_FROM_ALL
  RUNTIME DESTINATION . COMPONENT ${PLIX_PACKAGE_COMPONENT} EXCLUDE_FROM_ALL)

# The guide is read on Windows with whatever text viewer is at hand.
if(WIN32)
  set(PLIX_GUIDE_NEWLINES CRLF)
else()
  set(PLIX_GUIDE_NEWLINES UNIX)
endif()
configure_file(${PROJECT_SOURCE_DIR}/docs/user-guide.txt ${CMAKE_BINARY_DIR}/package/USER-GUIDE.txt
  @ONLY NEWLINE_STYLE ${PLIX_GUIDE_NEWLINES})
install(FILES ${CMAKE_BINARY_DIR}/package/USER-GUIDE.txt
  DESTINATION . COMPONENT ${PLIX_PACKAGE_COMPONENT} EXCLUDE_FROM_ALL)

# Example scenes and the meshes they name, as they are in the source tree.
if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/examples)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
    DESTINATION examples COMPONENT ${PLIX_PACKAGE_COMPONENT} EXCLUDE_FROM_ALL
    PATTERN "*.md" EXCLUDE)
endif()

# The farm's install: the program finds the module beside itself.
if(TARGET plix-sandbox)
  install(TARGETS plix-sandbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sandbox)
  install(TARGETS plix6
    LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sandbox
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sandbox)
  install(FILES ${PROJECT_SOURCE_DIR}/integrations/blender/plix_cache.py
    DESTINATION ${CMAKE_INSTALL_DATADIR}/plix6/blender COMPONENT sandbox)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/plix6/examples COMPONENT sandbox PATTERN "*.md" EXCLUDE)
endif()

if(WIN32)
  set(PLIX_PACKAGE_SYSTEM win64)
else()
  set(PLIX_PACKAGE_SYSTEM ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  string(TOLOWER ${PLIX_PACKAGE_SYSTEM} PLIX_PACKAGE_SYSTEM)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME plix6)
set(CPACK_PACKAGE_VENDOR "plix6")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Spark displacement effect for the animation host")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME plix6-${PROJECT_VERSION}-${PLIX_PACKAGE_SYSTEM})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
# The zip holds only the module component; the Debian package (cpack -G DEB)
# the sandbox component, chosen per generator when cpack runs.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${PLIX_PACKAGE_COMPONENT};/")
set(CPACK_DEBIAN_PACKAGE_NAME plix-sandbox)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "plix6 developers")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Plays, bakes and validates the plix6 spark effect module without its host\n"
  "plix-sandbox loads plix6.p as the animation host does, plays scenes, bakes PLY and CSV particle\n"
  "caches, draws previews, serves the studio and validates module builds. Also installs the Blender\n"
  "add-on that renders the cache (/usr/share/plix6/blender/plix_cache.py).")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PlixCPackPerGenerator.cmake)
set(CPACK_PLIX_BINARY_DIR ${CMAKE_BINARY_DIR})
include(CPack)

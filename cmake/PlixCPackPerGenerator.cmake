# Read by cpack for each generator: the Debian package installs the farm's
# component under /usr; the zip keeps the module component (PlixPackage.cmake).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_PLIX_BINARY_DIR};plix6;sandbox;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME plix-sandbox_${CPACK_PACKAGE_VERSION}_amd64)
endif()

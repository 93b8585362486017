# Desktop entry and icon; the binaries install their own rules.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.quellnode.QuellnodeTools.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.quellnode.QuellnodeTools.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/quellnode-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The programs link system libraries only; Debian installs take no run-time search path.
set_target_properties(quellnode-tools quellnode-sim quellnode-cli PROPERTIES INSTALL_RPATH "")

# Debian package of the tool and the simulator, built from an install tree:
#   cmake --build build && cd build && cpack -G DEB
# gives quellnode-tools_<version>_<arch>.deb. The library dependencies are found by
# dpkg-shlibdeps (from dpkg-dev) in the installed binaries.
set(CPACK_PACKAGE_NAME quellnode-tools)
set(CPACK_PACKAGE_VENDOR "Quellnode")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Configuration and service tool for the Quellnode GSM I/O controller")
# The long description, as dpkg shows it: lines of up to 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "QuellnodeTools configures and services a Quellnode, a GSM-connected\n"
    "input/output controller, over one serial line: outputs, notification texts,\n"
    "phone numbers, GPRS and HTTP settings, and a console for the controller's\n"
    "text commands. quellnode-cli reads, saves, compares and applies profiles on\n"
    "many controllers at once from the command line. The package also holds\n"
    "quellnode-sim, a controller simulator on a pseudo-terminal for trying the\n"
    "tool without the hardware.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${CPACK_PACKAGE_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QuellnodeTools developers <quellnode-tools@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, so dpkg-shlibdeps cannot see them: without one
# the window cannot open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own dialog buttons in Polish.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

include(CPack)

# Desktop entry and icon; the binaries install their own rules.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.quellnode.QuellnodeTools.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.quellnode.QuellnodeTools.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

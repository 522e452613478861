# Installation layout and the Debian packages (./dev package). Two packages: lumo-app (the
# program, its design files, desktop entry, icons and AppStream metadata) and lumo-service
# (the stand-in service with its site templates and demo accounts), because a user of the
# app needs no local service and the service pulls in none of the browser engine.
include(GNUInstallDirs)

set(LUMO_APP_ID net.lumochat.LumoApp)
set(LUMO_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/lumo)

install(TARGETS lumo-app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/design/ DESTINATION ${LUMO_DATA_SUBDIR}/design COMPONENT app)
set(LUMO_APP_EXEC lumo-app)
set(LUMO_APP_ICON ${LUMO_APP_ID})
configure_file(${PROJECT_SOURCE_DIR}/packaging/${LUMO_APP_ID}.desktop.in ${PROJECT_BINARY_DIR}/${LUMO_APP_ID}.desktop @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${LUMO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${LUMO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT app)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/lumo-app.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${LUMO_APP_ID}.svg COMPONENT app)
foreach(size 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/lumo-app-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${LUMO_APP_ID}.png COMPONENT app)
endforeach()

install(TARGETS lumo-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT service)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/service/site/ DESTINATION ${LUMO_DATA_SUBDIR}/site COMPONENT service)
install(FILES ${PROJECT_SOURCE_DIR}/service/demo_seed.json DESTINATION ${LUMO_DATA_SUBDIR} COMPONENT service)

# Each package's copyright and changelog, as Debian's policy asks of every package.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(LUMO_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${LUMO_CHANGELOG_GZ}
  COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${LUMO_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(lumo_changelog ALL DEPENDS ${LUMO_CHANGELOG_GZ})
foreach(component app service)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${LUMO_CHANGELOG_GZ}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumo-${component} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME lumo)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_VENDOR "The Lumo team")
set(CPACK_PACKAGE_CONTACT "The Lumo team <team@lumochat.net>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL app service)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_APP_PACKAGE_NAME lumo-app)
set(CPACK_DEBIAN_APP_PACKAGE_SECTION net)
set(CPACK_COMPONENT_APP_DESCRIPTION "Live video chat app\nWatch performers live, chat with them, send stamps and presents, and\ngo on air with camera and microphone.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME lumo-service)
set(CPACK_COMPONENT_SERVICE_DESCRIPTION "Local stand-in of the Lumo live chat service\nWeb site, remoting gateway and media server on loopback, for demos and\ntests of the Lumo app.")
include(CPack)

# Install rules (the standard Linux layout) and the Debian package.
include(GNUInstallDirs)

# Exported symbols give crash reports' backtraces function names.
set_target_properties(busgame PROPERTIES ENABLE_EXPORTS ON)
install(TARGETS busgame RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The content folder: found at run time in ../share/busgame next to the installed executable.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/busgame)
install(FILES ${PROJECT_SOURCE_DIR}/dist/busgame.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/busgame.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 64 128 256 512)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/busgame-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME busgame.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/dist/THIRD-PARTY-LICENSES.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README points at the scenario language's own document, kept beside it.
install(FILES ${PROJECT_SOURCE_DIR}/docs/scenarios.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# Code compiled into the executable (a static library, header-only libraries) brings its notice
# along: the texts come from the Debian packages it was built with.
foreach(pkg libimgui-dev nlohmann-json3-dev libglm-dev libcli11-dev)
  if(EXISTS /usr/share/doc/${pkg}/copyright)
    string(REGEX REPLACE "-dev$" "" name ${pkg})
    install(FILES /usr/share/doc/${pkg}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}/licenses
      RENAME ${name}.copyright)
  endif()
endforeach()

# The manual page comes from --help, so it cannot drift from the options.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(manpage ${PROJECT_BINARY_DIR}/busgame.6)
  add_custom_command(OUTPUT ${manpage}
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=6 --source=busgame
      "--name=a 3D bus-driving game" --include=${PROJECT_SOURCE_DIR}/dist/busgame.h2m
      --output=${manpage} $<TARGET_FILE:busgame>
    DEPENDS busgame ${PROJECT_SOURCE_DIR}/dist/busgame.h2m
    COMMENT "Writing the manual page busgame.6")
  add_custom_target(busgame_manpage ALL DEPENDS ${manpage})
  install(FILES ${manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  message(STATUS "help2man not found: no manual page (install help2man to get one)")
endif()

# Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME busgame)
set(CPACK_PACKAGE_VENDOR "The busgame developers")
set(CPACK_PACKAGE_CONTACT "The busgame developers <busgame@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D bus-driving game")
set(CPACK_PACKAGE_DESCRIPTION "A 3D bus-driving game with training, school bus, ambulance and
passenger bus modes, two buses per mode and five levels per mode.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debug information stays in the build; exported names keep crash backtraces readable.
set(CPACK_STRIP_FILES ON)
# Read at run time, so no library dependency finds them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)

# The window game installed like any desktop game, by `cmake --install` or as
# a Debian package from `cpack -G DEB`: the program in bin/, its pictures and sounds in
# share/inchworm-tennis/ (where the installed program looks for them,
# relative to itself), a menu entry in share/applications/ and the painted
# icon in the hicolor theme of share/icons/. Nothing else of the build is
# installed: not the console's program, the tools or the tests.
include(GNUInstallDirs)

install(TARGETS tennis RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The pictures as the painter made them; the ballistics cache that the build's
# own runs leave beside them is the user's to build (it goes to the user's
# cache folder, since an installed folder is never written to).
foreach(picture ${TENNIS_PICTURES} ${TENNIS_SOUNDS})
  file(RELATIVE_PATH name ${TENNIS_DATA_DIR} ${picture})
  get_filename_component(sub ${name} DIRECTORY)
  install(FILES ${picture} DESTINATION ${CMAKE_INSTALL_DATADIR}/inchworm-tennis/${sub})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/cmake/inchworm-tennis.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${TENNIS_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/inchworm-tennis)

set(CPACK_PACKAGE_NAME inchworm-tennis)
set(CPACK_PACKAGE_VENDOR "Inchworm Tennis")
set(CPACK_PACKAGE_VERSION ${TENNIS_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tennis for two with soft boxes that crawl like inchworms")
set(CPACK_PACKAGE_DESCRIPTION
  "Inchworm Tennis is a two-player tennis game: each player is a soft box that\n"
  "crawls sideways like an inchworm and jumps, and the ball flies with gravity\n"
  "and air drag. Two players share one keyboard, or one plays the computer.\n"
  "Keys and gamepads can be bound to any of the game's buttons, the window\n"
  "scales to any screen, fullscreen too, and every strike and bounce is heard.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Inchworm Tennis developers")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

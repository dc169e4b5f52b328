# The window game installed like any desktop game, by `cmake --install` or as
# a Debian package from `cpack -G DEB`: the program in games/, its pictures and sounds in
# share/inchworm-tennis/ (where the installed program looks for them,
# relative to itself), a menu entry in share/applications/, the painted
# icon in the hicolor theme of share/icons/, the manual page in
# share/man/man6/ and the papers in share/doc/inchworm-tennis/. Nothing else
# of the build is installed: not the console's program, the tools or the
# tests.
include(GNUInstallDirs)

install(TARGETS tennis RUNTIME DESTINATION ${TENNIS_INSTALL_GAMESDIR})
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

# The manual page and the papers Debian asks of a package: the copyright in
# its machine-readable form (the licence's text taken from LICENSE), the
# package's own changelog and the game's (CHANGELOG.md). Each is packed with
# gzip -9n, which stores no name and no time, so every build packs the same
# bytes.
set(TENNIS_MAINTAINER "Inchworm Tennis developers <developers@inchworm-tennis.invalid>")
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE TENNIS_COPYRIGHT REGEX "^Copyright ")
string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" TENNIS_COPYRIGHT "${TENNIS_COPYRIGHT}")
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" license "${license}")
string(REGEX REPLACE "\n+$" "" license "${license}")
# Each line of the text indented by one space, a blank line as " ."
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " TENNIS_LICENSE_TEXT " ${license}")
set(doc ${CMAKE_BINARY_DIR}/doc)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in ${doc}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
find_program(TENNIS_GZIP gzip REQUIRED)
set(packed)
foreach(pair "docs/tennis.6;tennis.6" "cmake/debian/changelog;changelog.Debian" "CHANGELOG.md;changelog")
  list(GET pair 0 source)
  list(GET pair 1 name)
  add_custom_command(OUTPUT ${doc}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source} ${doc}/${name}
    COMMAND ${TENNIS_GZIP} -9nf ${doc}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND packed ${doc}/${name}.gz)
endforeach()
add_custom_target(package-papers ALL DEPENDS ${packed})
install(FILES ${doc}/tennis.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${doc}/copyright ${doc}/changelog.Debian.gz ${doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/inchworm-tennis)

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
set(CPACK_PACKAGE_CONTACT ${TENNIS_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TENNIS_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

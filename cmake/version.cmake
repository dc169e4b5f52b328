# The game's version, set here only: the project() line, --version of every
# program and the package take it from this file.
set(TENNIS_VERSION 1.0.0)

# tennis_version_library(): the interface library `tennis_version`, whose
# header tennis_version.hpp holds the version.
function(tennis_version_library)
  set(PROJECT_VERSION ${TENNIS_VERSION})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.hpp.in
                 ${CMAKE_BINARY_DIR}/generated/tennis_version.hpp @ONLY)
  add_library(tennis_version INTERFACE)
  target_include_directories(tennis_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
endfunction()

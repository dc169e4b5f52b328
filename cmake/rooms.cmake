# tennis_room(TARGET DIR...): TARGET may include the headers of DIR... (as
# "DIR/name.hpp") and of the rooms it links, and nothing else of the game.
# Each room gets an include folder of its own in the build tree holding only
# links to its directories, so an include of a room above it, or of tools/,
# fails to build.
function(tennis_room target)
  set(root ${CMAKE_BINARY_DIR}/rooms/${target})
  foreach(dir ${ARGN})
    if(NOT EXISTS ${root}/${dir})
      file(MAKE_DIRECTORY ${root})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

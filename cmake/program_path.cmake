# tennis_program_path(TARGET OUT): the path a test starts TARGET by.
# Natively that is the executable itself; in a cross build it is a small
# script beside the build that runs the executable through the emulator, so
# the tests start it the same way either way.
function(tennis_program_path target out_var)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${out_var} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    return()
  endif()
  set(command "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND command "'${word}' ")
  endforeach()
  set(wrapper "${CMAKE_BINARY_DIR}/emulated/${target}")
  file(GENERATE OUTPUT "${wrapper}"
       CONTENT "#!/bin/sh\nexec ${command}'$<TARGET_FILE:${target}>' \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(${out_var} "${wrapper}" PARENT_SCOPE)
endfunction()

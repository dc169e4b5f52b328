# What a console owner copies to the card: one folder, inchworm-tennis/,
# with the program named as the console's menu runs programs
# (inchworm-tennis.gpe, stripped), the menu's icon beside it
# (inchworm-tennis.png, 32 x 32), the pictures and the sounds; zipped as
# inchworm-tennis-console.zip. The ballistics cache is not in it: the first
# start builds it in that folder on the card.
#
#   cmake -DPROGRAM=... -DSTRIP=... -DICON=... -DDATA=... "-DFILES=a;b;..." -DOUT=... -P console_card.cmake
#
# FILES are the pictures and sounds, each under DATA.
set(folder ${OUT}/card/inchworm-tennis)
file(REMOVE_RECURSE ${OUT}/card)
file(MAKE_DIRECTORY ${folder})
foreach(f ${FILES})
  file(RELATIVE_PATH name ${DATA} ${f})
  get_filename_component(sub ${name} DIRECTORY)
  file(COPY ${f} DESTINATION ${folder}/${sub})
endforeach()
file(COPY_FILE ${PROGRAM} ${folder}/inchworm-tennis.gpe)
execute_process(COMMAND ${STRIP} ${folder}/inchworm-tennis.gpe RESULT_VARIABLE stripped)
if(NOT stripped EQUAL 0)
  message(FATAL_ERROR "${STRIP} could not strip the console's program")
endif()
file(COPY_FILE ${ICON} ${folder}/inchworm-tennis.png)
file(REMOVE ${OUT}/inchworm-tennis-console.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/inchworm-tennis-console.zip --format=zip inchworm-tennis
                WORKING_DIRECTORY ${OUT}/card RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "the console's archive could not be made")
endif()

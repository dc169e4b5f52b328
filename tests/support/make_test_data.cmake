# Makes the data folders the tests run the game in, at build time:
#
#   cmake -DPICTURES=DIR -DRUNNER=PROGRAM -DOUT=DIR -DFOLDERS="name;..." -P make_test_data.cmake
#
# The pictures are the painted ones of DIR (its *.png files, in their
# subfolders), with the sound effects made beside them (its *.wav files);
# the cache is built once by RUNNER (the headless runner, or what starts it
# under an emulator) in a folder of its own, with the checksum it keeps
# beside it. Each folder OUT/NAME then gets those files and that finished
# cache, and nothing else: never a temporary file of a cache being written,
# nor anything a run left.
# OUT/made is written last, for the build to know the folders are whole.
cmake_minimum_required(VERSION 3.20)
if(NOT PICTURES OR NOT RUNNER OR NOT OUT OR NOT FOLDERS)
  message(FATAL_ERROR "usage: cmake -DPICTURES=DIR -DRUNNER=PROGRAM -DOUT=DIR -DFOLDERS=names -P make_test_data.cmake")
endif()

file(GLOB_RECURSE pictures RELATIVE "${PICTURES}" "${PICTURES}/*.png" "${PICTURES}/*.wav")
if(NOT pictures)
  message(FATAL_ERROR "no pictures in ${PICTURES}")
endif()

file(REMOVE_RECURSE "${OUT}")
set(build "${OUT}/.cache-build")
foreach(picture ${pictures})
  configure_file("${PICTURES}/${picture}" "${build}/${picture}" COPYONLY)
endforeach()
execute_process(COMMAND "${RUNNER}" --frames 0 --data "${build}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(cache ballistics_lut.dat ballistics_lut.dat.sum)
if(NOT status EQUAL 0 OR NOT EXISTS "${build}/ballistics_lut.dat" OR NOT EXISTS "${build}/ballistics_lut.dat.sum")
  message(FATAL_ERROR "the runner could not build the ballistics cache (${status}):\n${out}${err}")
endif()

foreach(folder ${FOLDERS})
  foreach(file ${pictures} ${cache})
    configure_file("${build}/${file}" "${OUT}/${folder}/${file}" COPYONLY)
  endforeach()
endforeach()
file(REMOVE_RECURSE "${build}")
file(WRITE "${OUT}/made" "${FOLDERS}\n")

# The floors the libraries stand on, bottom first: the one table of them.
# A library calls only the libraries of the floors below its own: never one
# beside it on its floor, never one above, never the program. What a lower
# library needs of a higher one it reaches through a seam that the higher one
# fills at its start-up, so that a change upstairs cannot break a room below
# without the room's own headers saying so.
set(KIV_FLOORS
  "kivjuce kivkernel"                              # the toolkit; the kernel
  "kivpatcher"                                     # the patcher model
  "kivobjects"                                     # the built-in objects
  "kivmedia kivmidifile kivscanner"                # MIDI and time; MIDI files; the plug-in scanner's steps
  "kivprojects kivaudio"                           # projects and packages; sound and plug-in hosting
  "kivbrowser"                                     # the database layer
  "kivparams"                                      # parameters
  "kivgraphics"                                    # the drawing layer
  "kivwindows"                                     # the windows layer
  "kivdataview"                                    # the data views
  "kivdocsview"                                    # the documentation's views
  "kivframe"                                       # the patcher window frame
  "kivview"                                        # the patcher view
  "kivconsoleview kivclue kivtours kivlessons"     # the console's views; clue window, tours, lessons
  "kivapi")                                        # the binding table
# The program (app/) stands above them all. The binding table names the
# functions of every floor by weak references that stay 0 until they are
# built; the program's own it cannot name, so the program hands those over at
# its start-up (api/program_functions.txt).

# Each library, linked whole into a program with only the libraries of the
# floors below it, must link: a call upstairs is an undefined reference and
# fails the build. Weak references link whatever they name, so the suite
# "floors_test" reads them from the symbol tables instead.
set(floor_below)
set(floor_manifest "")
foreach(floor IN LISTS KIV_FLOORS)
  string(REGEX REPLACE "#.*" "" floor "${floor}")
  separate_arguments(libs UNIX_COMMAND "${floor}")
  set(present)
  foreach(lib IN LISTS libs)
    if(TARGET ${lib})
      list(APPEND present ${lib})
    endif()
  endforeach()
  foreach(lib IN LISTS present)
    string(APPEND floor_manifest "floor ${lib} $<TARGET_FILE:${lib}>\n")
    if(lib STREQUAL "kivjuce")
      # The toolkit's modules are not this project's to check.
      continue()
    endif()
    add_executable(floorcheck_${lib} ${PROJECT_SOURCE_DIR}/cmake/floors/link_alone.cpp)
    # Nearest floor first, so that each archive finds what it needs further down.
    set(below_nearest_first ${floor_below})
    list(REVERSE below_nearest_first)
    target_link_libraries(floorcheck_${lib} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>" ${below_nearest_first})
    target_link_options(floorcheck_${lib} PRIVATE "LINKER:--strip-debug")
    set_target_properties(floorcheck_${lib} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/floors)
  endforeach()
  string(APPEND floor_manifest "end\n")
  list(APPEND floor_below ${present})
endforeach()
if(TARGET kivapp)
  string(APPEND floor_manifest "program $<JOIN:$<TARGET_OBJECTS:kivapp>,\nprogram >\n")
endif()
# The folders each library compiles, for "floors_table_test": the README's
# table of floors names them, and no folder may hold two libraries' sources.
foreach(lib IN LISTS floor_below ITEMS kivapp)
  if(TARGET ${lib})
    get_target_property(srcs ${lib} SOURCES)
    set(dirs)
    foreach(src IN LISTS srcs)
      if(src MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${src}" NORMALIZE inside)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${src}" NORMALIZE generated)
      if(inside AND NOT generated)
        cmake_path(RELATIVE_PATH src BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        cmake_path(GET src PARENT_PATH dir)
        list(APPEND dirs "${dir}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES dirs)
    foreach(dir IN LISTS dirs)
      string(APPEND floor_manifest "sources ${lib} ${dir}\n")
    endforeach()
  endif()
endforeach()
foreach(floor IN LISTS KIV_FLOORS)
  string(REGEX REPLACE "#.*" "" floor "${floor}")
  separate_arguments(libs UNIX_COMMAND "${floor}")
  foreach(lib IN LISTS libs)
    string(APPEND floor_manifest "named ${lib}\n")
  endforeach()
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/floors/manifest.txt CONTENT "${floor_manifest}")

if(KIV_BUILD_TESTS)
  add_test(NAME floors_test COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/floors/manifest.txt
    -DNM=${CMAKE_NM} -P ${PROJECT_SOURCE_DIR}/cmake/floors/check_weak.cmake)
  set_tests_properties(floors_test PROPERTIES LABELS floors_test TIMEOUT 300)
  add_test(NAME floors_table_test COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/floors/manifest.txt
    -DREADME=${PROJECT_SOURCE_DIR}/README.md -P ${PROJECT_SOURCE_DIR}/cmake/floors/check_table.cmake)
  set_tests_properties(floors_table_test PROPERTIES LABELS "floors_test;floors_table_test" TIMEOUT 60)
endif()

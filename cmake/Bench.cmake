# One Google Benchmark program per hot path.
find_package(benchmark REQUIRED)
file(GLOB KIV_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
foreach(src IN LISTS KIV_BENCH_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  # Benchmarks of the application's layers (app_*_bench.cpp) need JUCE.
  if(name MATCHES "^(app_|media_soundfile_)" AND NOT KIV_WITH_JUCE)
    continue()
  endif()
  if(name MATCHES "^media_midifile_" AND NOT KIV_WITH_JUCE)
    continue()
  endif()
  add_executable(${name} ${src} ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
  kiv_lean_binary(${name})
  target_link_libraries(${name} PRIVATE kivkernel kivobjects benchmark::benchmark)
  # Files a bench reads from the tree are found wherever it is started from.
  target_compile_definitions(${name} PRIVATE KIV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(name MATCHES "^(patcher|undo|abstraction)_")
    # The kernel again after the model, which takes only its headers.
    target_link_libraries(${name} PRIVATE kivpatcher kivkernel)
  endif()
  if(name MATCHES "^param_")
    # The parameters over the model; the suites' value-capable test class.
    target_link_libraries(${name} PRIVATE kivparams kivprojects kivpatcher kivobjects kivkernel)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
  if(name MATCHES "^(collective|db|project|browser)_")
    # Collectives and the database layer, then what they take only the headers of.
    target_link_libraries(${name} PRIVATE kivprojects kivbrowser kivpatcher kivobjects kivkernel)
  endif()
  if(name MATCHES "^app_")
    set(app_sources ${KIV_APP_SOURCES})
    list(FILTER app_sources EXCLUDE REGEX "/app/main\\.cpp$")
    target_sources(${name} PRIVATE ${app_sources})
    # The start-up brings up the patcher model.
    target_link_libraries(${name} PRIVATE kivclue kivlessons)
    target_link_libraries(${name} PRIVATE kivtours)
    target_link_libraries(${name} PRIVATE kivapi kivframe kivconsoleview kivdocsview kivdataview kivview kivwindows kivgraphics kivaudio kivparams kivprojects kivbrowser kivpatcher kivobjects kivmedia kivmidifile kivkernel kivjuce)
    # The suites' test classes (the parameter knob, the preset number).
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
  if(name MATCHES "^media_")
    # The MIDI and time layer, exported whole for the driver modules it loads.
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    target_link_libraries(${name} PRIVATE kivmedia)
    target_link_options(${name} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:kivkernel>"
      "$<TARGET_FILE:kivmedia>" "LINKER:--no-whole-archive")
    target_compile_definitions(${name} PRIVATE KIV_TEST_DRIVER_DIR="${KIV_TESTDRIVER_DIR}")
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_dependencies(${name} loopback)
  endif()
  if(name MATCHES "^api_")
    # The binding over the kernel taken whole, with the test forwarding
    # libraries of the suites.
    target_link_libraries(${name} PRIVATE kivapi)
    target_link_options(${name} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:kivkernel>"
      "$<TARGET_FILE:kivobjects>" "LINKER:--no-whole-archive")
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE KIV_TESTAPI_DIR="${CMAKE_BINARY_DIR}/testapi")
    if(TARGET testapi_full)
      add_dependencies(${name} testapi_full testapi_abi)
    endif()
  endif()
  if(name MATCHES "^media_midifile_")
    # Standard MIDI files and the sequencer, over the toolkit.
    target_link_libraries(${name} PRIVATE kivmidifile kivjuce kivobjects kivkernel)
  endif()
  if(name MATCHES "^media_soundfile_")
    target_link_libraries(${name} PRIVATE kivaudio kivjuce kivpatcher kivobjects kivkernel)
  endif()
  # Every bench runs to its end once, at its smallest size, under a plain
  # virtual display: one that crashes, hangs or gives up fails the tests.
  add_test(NAME bench.${name}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display.sh --plain
                   ${PROJECT_SOURCE_DIR}/scripts/run-bench.sh $<TARGET_FILE:${name}> 240)
  set_tests_properties(bench.${name} PROPERTIES LABELS "bench" TIMEOUT 300)
  if(name MATCHES "^app_remote_")
    # Served on the user's one local socket of a fixed name, as the server's suites are.
    set_tests_properties(bench.${name} PROPERTIES RESOURCE_LOCK kivremotesocket)
  endif()
endforeach()

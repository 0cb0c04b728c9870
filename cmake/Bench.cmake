# One Google Benchmark program per hot path.
find_package(benchmark REQUIRED)
file(GLOB KIV_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
foreach(src IN LISTS KIV_BENCH_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  # Benchmarks of the application's layers (app_*_bench.cpp) need JUCE.
  if(name MATCHES "^app_" AND NOT KIV_WITH_JUCE)
    continue()
  endif()
  add_executable(${name} ${src} ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
  target_link_libraries(${name} PRIVATE kivkernel kivobjects benchmark::benchmark)
  if(name MATCHES "^(patcher|undo|abstraction)_")
    # The kernel again after the model, which takes only its headers.
    target_link_libraries(${name} PRIVATE kivpatcher kivkernel)
  endif()
  if(name MATCHES "^(collective|db|project)_")
    # Collectives and the database layer, then what they take only the headers of.
    target_link_libraries(${name} PRIVATE kivprojects kivbrowser kivpatcher kivobjects kivkernel)
  endif()
  if(name MATCHES "^app_")
    set(app_sources ${KIV_APP_SOURCES})
    list(FILTER app_sources EXCLUDE REGEX "/app/main\\.cpp$")
    target_sources(${name} PRIVATE ${app_sources})
    # The start-up brings up the patcher model.
    target_link_libraries(${name} PRIVATE kivgraphics kivpatcher kivobjects kivkernel kivjuce)
  endif()
endforeach()

# One executable per test file, so that one suite's failure to build or run
# never hides another's. Files under tests/app/ need JUCE and build only with it.
find_package(GTest REQUIRED)
include(GoogleTest)

add_library(kivtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/kernel_test_main.cpp)
target_link_libraries(kivtest_main PUBLIC kivkernel GTest::gtest)
target_include_directories(kivtest_main PUBLIC ${PROJECT_SOURCE_DIR}/tests)

file(GLOB_RECURSE KIV_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*_test.cpp)
foreach(src IN LISTS KIV_TEST_SOURCES)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${src})
  if(rel MATCHES "^app/" AND NOT KIV_WITH_JUCE)
    continue()
  endif()
  string(REGEX REPLACE "\\.cpp$" "" name ${rel})
  string(REPLACE "/" "_" name ${name})
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE ${KIV_WARNINGS})
  target_link_libraries(${name} PRIVATE kivtest_main)
  if(rel MATCHES "^app/")
    # The application's layers, without its entry point.
    set(app_sources ${KIV_APP_SOURCES})
    list(FILTER app_sources EXCLUDE REGEX "/app/main\\.cpp$")
    target_sources(${name} PRIVATE ${app_sources})
    target_link_libraries(${name} PRIVATE kivjuce)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS "${name}")
endforeach()

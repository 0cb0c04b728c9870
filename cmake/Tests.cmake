# One executable per test file, so that one suite's failure to build or run
# never hides another's. Files under tests/app/ and tests/graphics/ need JUCE and build only with it.
find_package(GTest REQUIRED)
include(GoogleTest)

add_library(kivtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/kernel_test_main.cpp)
target_link_libraries(kivtest_main PUBLIC kivkernel kivobjects GTest::gtest)
target_include_directories(kivtest_main PUBLIC ${PROJECT_SOURCE_DIR}/tests)

# Forwarding libraries for the binding's suites: one with setters, one with
# the version call alone.
foreach(lib testapi_full testapi_abi)
  add_library(${lib} MODULE ${PROJECT_SOURCE_DIR}/tests/api/testapi/testapi.cpp)
  set_target_properties(${lib} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testapi)
  target_compile_options(${lib} PRIVATE ${KIV_WARNINGS})
endforeach()
target_compile_definitions(testapi_abi PRIVATE TESTAPI_ABI_ONLY)
# A forwarding library that externals link against, and an external built
# through it, for the exports suite.
add_library(testforward SHARED ${PROJECT_SOURCE_DIR}/tests/api/testapi/testforward.cpp)
set_target_properties(testforward PROPERTIES OUTPUT_NAME KivAPI PREFIX "" CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testapi/forward)
target_compile_options(testforward PRIVATE ${KIV_WARNINGS})
add_library(testexternal MODULE ${PROJECT_SOURCE_DIR}/tests/api/testapi/testexternal.cpp)
set_target_properties(testexternal PROPERTIES PREFIX "" SUFFIX ".kvo" CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testapi)
target_include_directories(testexternal PRIVATE ${PROJECT_SOURCE_DIR}/kiv-includes)
target_compile_options(testexternal PRIVATE ${KIV_WARNINGS})
target_link_libraries(testexternal PRIVATE testforward)
# The same external without a run path: it needs a forwarding library that
# it cannot find, as on a machine where the library is missing.
add_library(testexternal_orphan MODULE ${PROJECT_SOURCE_DIR}/tests/api/testapi/testexternal.cpp)
set_target_properties(testexternal_orphan PROPERTIES PREFIX "" SUFFIX ".kvo" CXX_VISIBILITY_PRESET hidden
  SKIP_BUILD_RPATH ON LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testapi)
target_include_directories(testexternal_orphan PRIVATE ${PROJECT_SOURCE_DIR}/kiv-includes)
target_compile_options(testexternal_orphan PRIVATE ${KIV_WARNINGS})
target_link_libraries(testexternal_orphan PRIVATE testforward)

file(GLOB_RECURSE KIV_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*_test.cpp)
foreach(src IN LISTS KIV_TEST_SOURCES)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${src})
  if(rel MATCHES "^(app|graphics|ui|patcher/view|patcher/frame|console|docs/view|docs/clue|docs/tours|kiv-externs|docs/web|docs/markup|docs/reference|docs/helpover|docs/lessons|media/audio|media/midi|scanner)/" AND NOT KIV_WITH_JUCE)
    continue()
  endif()
  string(REGEX REPLACE "\\.cpp$" "" name ${rel})
  string(REPLACE "/" "_" name ${name})
  add_executable(${name} ${src})
  kiv_lean_binary(${name})
  target_compile_options(${name} PRIVATE ${KIV_WARNINGS})
  target_link_libraries(${name} PRIVATE kivtest_main)
  if(rel MATCHES "^(app|docs/clue|docs/tours|docs/lessons|kiv-externs)/")
    # The application's layers, without its entry point (the clue window and
    # the external objects run in the started program).
    set(app_sources ${KIV_APP_SOURCES})
    list(FILTER app_sources EXCLUDE REGEX "/app/main\\.cpp$")
    target_sources(${name} PRIVATE ${app_sources})
    target_link_libraries(${name} PRIVATE kivclue kivlessons)
    target_link_libraries(${name} PRIVATE kivtours)
    target_link_libraries(${name} PRIVATE kivapi kivframe kivconsoleview kivdocsview kivdataview kivview kivwindows kivgraphics kivaudio kivjuce kivparams kivprojects kivbrowser kivpatcher kivobjects kivmedia kivmidifile kivkernel)
    # The suites that run the program itself.
    if(TARGET kivapp)
      add_dependencies(${name} kivapp)
    endif()
  endif()
  if(rel MATCHES "^kiv-externs/")
    # The external objects resolve the kernel's functions against the suite
    # as against kivapp: the layers they call taken whole, exported as kivapp
    # exports them.
    add_dependencies(${name} hover)
    kiv_api_exports(${name})
    target_link_options(${name} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:kivkernel>"
      "$<TARGET_FILE:kivpatcher>" "$<TARGET_FILE:kivgraphics>" "$<TARGET_FILE:kivwindows>"
      "LINKER:--no-whole-archive")
  endif()
  if(rel MATCHES "^console/")
    # The console's views, over the patcher view and its frame (the console
    # window is its patcher's view), the data views, the windows layer and
    # the model.
    target_link_libraries(${name} PRIVATE kivconsoleview kivframe kivdataview kivview kivwindows kivgraphics kivaudio kivjuce kivparams kivprojects kivbrowser kivpatcher kivobjects kivmedia kivmidifile kivkernel)
  endif()
  if(rel MATCHES "^api/")
    # The binding over the kernel taken whole, exported as kivapp exports
    # it, with the test forwarding libraries beside.
    target_link_libraries(${name} PRIVATE kivapi)
    target_link_options(${name} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:kivkernel>"
      "$<TARGET_FILE:kivobjects>" "LINKER:--no-whole-archive")
    kiv_api_exports(${name})
    target_compile_definitions(${name} PRIVATE KIV_TESTAPI_DIR="${CMAKE_BINARY_DIR}/testapi")
    target_compile_definitions(${name} PRIVATE KIV_API_LISTS_DIR="${PROJECT_SOURCE_DIR}/api")
    add_dependencies(${name} testapi_full testapi_abi testexternal testexternal_orphan)
    target_compile_definitions(${name} PRIVATE KIV_BUILD_DIR="${CMAKE_BINARY_DIR}")
    if(TARGET kivapp)
      target_compile_definitions(${name} PRIVATE KIV_APP_PATH="$<TARGET_FILE:kivapp>")
      add_dependencies(${name} kivapp)
    endif()
  endif()
  if(rel MATCHES "^docs/web/")
    # The web box, over the views, the windows layer and the model.
    target_link_libraries(${name} PRIVATE kivdocsview kivview kivwindows kivgraphics kivprojects kivpatcher kivobjects kivkernel)
  endif()
  if(rel MATCHES "^docs/view/")
    # The documentation's views, over the drawing layer and the kernel.
    target_link_libraries(${name} PRIVATE kivdocsview kivgraphics kivkernel)
  endif()
  if(rel MATCHES "^docs/(markup|reference|helpover)/")
    # The documentation's boxes and windows, over the patcher view and model.
    target_link_libraries(${name} PRIVATE kivdocsview kivframe kivdataview kivview kivwindows kivgraphics kivaudio kivjuce kivparams kivprojects kivbrowser kivpatcher kivobjects kivmedia kivmidifile kivkernel)
  endif()
  if(rel MATCHES "^ui/dataview/")
    target_link_libraries(${name} PRIVATE kivdataview)
  endif()
  if(rel MATCHES "^ui/")
    # The windows layer, over the drawing layer and the model.
    target_link_libraries(${name} PRIVATE kivwindows kivgraphics kivpatcher kivobjects kivkernel)
  endif()
  if(rel MATCHES "^patcher/view/")
    # The view and canvas, over the windows layer and the model.
    target_link_libraries(${name} PRIVATE kivview kivframe kivdataview kivview kivwindows kivgraphics kivpatcher kivobjects kivkernel)
  endif()
  if(rel MATCHES "^patcher/frame/")
    # The frame's bars and tabs, over the view, the data views' widgets and
    # the windows layer.
    target_link_libraries(${name} PRIVATE kivframe kivview kivframe kivdataview kivwindows kivgraphics kivpatcher kivobjects kivkernel)
  endif()
  if(rel MATCHES "^patcher/frame/(photogrid|draglist)_")
    # The browser's grids hand their components over as the catalogue lists do.
    target_link_libraries(${name} PRIVATE kivprojects kivbrowser kivpatcher kivobjects kivkernel)
  endif()
  if(rel MATCHES "^patcher/frame/obc_")
    # The object browser box fills itself from the object catalogue.
    target_link_libraries(${name} PRIVATE kivprojects kivbrowser kivpatcher kivobjects kivkernel)
  endif()
  if(rel MATCHES "^patcher/frame/calendar_")
    # The calendar pop-up shows the event calendar of the database layer.
    target_link_libraries(${name} PRIVATE kivprojects kivbrowser kivpatcher kivobjects kivkernel)
  endif()
  if(rel MATCHES "_gui_test\\.cpp$")
    # Suites that open real windows run under a private virtual display;
    # their label (the suite's name) ends in "gui_test", so `ctest -L gui`
    # picks them.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/with-display.sh)
    target_compile_definitions(${name} PRIVATE KIV_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  endif()
  if(rel MATCHES "^graphics/")
    target_link_libraries(${name} PRIVATE kivgraphics)
  endif()
  if(rel MATCHES "^graphics/(jpatchline_|boxlayer_|qd_|mgraphics_|jgraphics_tester_|sketch_image_)")
    # Patch cords drawn by the drawing layer: the model as well.
    target_link_libraries(${name} PRIVATE kivpatcher kivkernel)
  endif()
  if(rel MATCHES "^graphics/model_startup_")
    # The model started by its own start-up with the drawing layer linked
    # whole, as a program that links the libraries has it (its test box
    # sets cursors through the windows layer).
    target_link_libraries(${name} PRIVATE kivwindows kivgraphics kivpatcher kivobjects kivkernel)
    target_link_options(${name} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:kivgraphics>"
      "LINKER:--no-whole-archive")
  endif()
  if(rel MATCHES "^graphics/jgraphics_tester_")
    # The test box sets cursors through the windows layer.
    target_link_libraries(${name} PRIVATE kivwindows kivgraphics kivpatcher kivobjects kivkernel)
  endif()
  if(rel MATCHES "^(model|patcher)/")
    # The objects and the kernel again after the model, which takes only
    # their headers.
    target_link_libraries(${name} PRIVATE kivpatcher kivobjects kivkernel)
  endif()
  if(rel MATCHES "^(media/|objects/midi_)")
    # The MIDI and time layer. The driver modules the suites load with dlopen
    # resolve the kernel's and the layer's functions from the test program,
    # which therefore exports both whole.
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    target_link_libraries(${name} PRIVATE kivmedia)
    target_link_options(${name} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:kivkernel>"
      "$<TARGET_FILE:kivmedia>" "LINKER:--no-whole-archive")
    target_compile_definitions(${name} PRIVATE KIV_TEST_DRIVER_DIR="${KIV_TESTDRIVER_DIR}"
      KIV_TEST_BUNDLE_DIR="${CMAKE_BINARY_DIR}/testbundles")
    add_dependencies(${name} loopback kvo_good kvo_noentry)
    if(TARGET alsaseq)
      # The system's driver, tried where the machine has no sequencer.
      add_dependencies(${name} alsaseq)
    endif()
  endif()
  if(rel MATCHES "^media/audio/")
    # Sound files, audio devices and plug-in hosting, over the toolkit.
    target_link_libraries(${name} PRIVATE kivaudio kivjuce kivpatcher kivobjects kivkernel)
  endif()
  if(rel MATCHES "^media/midi/")
    # Standard MIDI files, over the toolkit.
    target_link_libraries(${name} PRIVATE kivmidifile kivjuce)
  endif()
  if(rel MATCHES "^params/")
    # The parameters, over the projects, the model, the objects and the kernel.
    target_link_libraries(${name} PRIVATE kivparams kivprojects kivpatcher kivobjects kivkernel)
  endif()
  if(rel MATCHES "^(projects|browser)/")
    # Collectives, packages and the database layer, over the model, the
    # objects and the kernel.
    target_link_libraries(${name} PRIVATE kivprojects kivbrowser kivpatcher kivobjects kivkernel)
  endif()
  set(labels "${name}")
  set(extra)
  set(timeout 300)
  if(rel MATCHES "^scanner/")
    # The toolkit runs one scanner at a time on the machine: a second one
    # started meanwhile ends at once, so the suites take turns.
    set(extra RESOURCE_LOCK kivpluginscanner)
  endif()
  if(rel MATCHES "^kernel/translation/translation_paths_test\\.cpp$")
    # Its cases put folders into the program's own documentation folder and
    # take them out again: two at once would see each other's.
    set(extra RESOURCE_LOCK kivresourcesdocs)
  endif()
  if(rel MATCHES "^app/(kivserver|kivremoteclient)_test\\.cpp$")
    # The remote-object server listens on the user's one local socket of a fixed name.
    set(extra RESOURCE_LOCK kivremotesocket)
  endif()
  if(rel MATCHES "_long_test\\.cpp$")
    # Waits out a watchdog of minutes. Its label (the suite's name) ends in
    # "long_test", so `ctest -L long_test` picks it and `-LE long_test` leaves it out.
    set(timeout 600)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${timeout} LABELS "${labels}" ${extra}
    ENVIRONMENT "KIV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endforeach()

# Test bundles: modules that the loader suites load with dlopen. They link
# nothing and resolve the kernel's functions from the test program, which
# therefore exports the whole kernel.
file(GLOB KIV_TEST_BUNDLE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/kernel/files/bundles/*.c)
set(KIV_TEST_BUNDLE_DIR ${CMAKE_BINARY_DIR}/testbundles)
set(KIV_TEST_BUNDLES)
# A macro, so that the bundle joins the caller's list.
macro(kiv_test_bundle bundle src)
  add_library(${bundle} MODULE ${src})
  set_target_properties(${bundle} PROPERTIES PREFIX "" SUFFIX ".kvo" C_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${KIV_TEST_BUNDLE_DIR})
  target_include_directories(${bundle} PRIVATE ${PROJECT_SOURCE_DIR}/kiv-includes)
  target_compile_options(${bundle} PRIVATE ${KIV_WARNINGS})
  list(APPEND KIV_TEST_BUNDLES ${bundle})
endmacro()
foreach(src IN LISTS KIV_TEST_BUNDLE_SOURCES)
  get_filename_component(bundle ${src} NAME_WE)
  kiv_test_bundle(${bundle} ${src})
endforeach()
# The outside component that asks for an operator's hover help; the
# started program's story puts it beside its document.
kiv_test_bundle(operatorhelp ${PROJECT_SOURCE_DIR}/tests/app/bundles/operatorhelp.c)
if(TARGET app_helpover_gui_test)
  add_dependencies(app_helpover_gui_test operatorhelp kivapp)
  target_compile_definitions(app_helpover_gui_test PRIVATE KIV_TEST_BUNDLE_DIR="${KIV_TEST_BUNDLE_DIR}")
endif()
# The outside component that shows its patcher in the holder windows; the
# holder windows' stories put it beside their document.
kiv_test_bundle(holderdemo ${PROJECT_SOURCE_DIR}/tests/app/bundles/holderdemo.c)
# The Extras suite reads the program's own extras folder.
if(TARGET app_recent_items_test)
  add_dependencies(app_recent_items_test kivresources)
endif()
# The unified browser's suite finds the program's own page sets.
if(TARGET browser_unibrowser_test AND TARGET kivresources)
  add_dependencies(browser_unibrowser_test kivresources)
endif()
if(TARGET app_holder_windows_gui_test)
  add_dependencies(app_holder_windows_gui_test holderdemo kivapp)
  target_compile_definitions(app_holder_windows_gui_test PRIVATE KIV_TEST_BUNDLE_DIR="${KIV_TEST_BUNDLE_DIR}")
endif()
# The outside box class whose number can be a parameter; the mapping
# overlay's stories put it beside their documents.
kiv_test_bundle(paramlevel ${PROJECT_SOURCE_DIR}/tests/app/bundles/paramlevel.c)
if(TARGET app_mapping_overlay_gui_test)
  add_dependencies(app_mapping_overlay_gui_test paramlevel loopback kivapp)
  target_compile_definitions(app_mapping_overlay_gui_test PRIVATE KIV_TEST_BUNDLE_DIR="${KIV_TEST_BUNDLE_DIR}")
endif()
# The exports suite holds every module of the build against kivapp's exports.
if(TARGET api_exports_test)
  add_dependencies(api_exports_test ${KIV_TEST_BUNDLES} loopback)
  if(TARGET alsaseq)
    add_dependencies(api_exports_test alsaseq)
  endif()
  target_compile_definitions(api_exports_test PRIVATE KIV_MODULE_DIRS="${KIV_TEST_BUNDLE_DIR}:${KIV_TESTDRIVER_DIR}:${KIV_MIDIDRIVER_DIR}:${CMAKE_BINARY_DIR}/testapi:${CMAKE_BINARY_DIR}/resources/externals")
  add_dependencies(api_exports_test hover)
endif()
foreach(name kernel_files_external_test kernel_files_loader_test projects_xpcoll_test)
  if(TARGET ${name})
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    # The kernel is already linked plainly through kivtest_main, so it is
    # taken whole with linker options rather than a second link feature.
    target_link_options(${name} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:kivkernel>"
      "LINKER:--no-whole-archive")
    target_compile_definitions(${name} PRIVATE KIV_TEST_BUNDLE_DIR="${KIV_TEST_BUNDLE_DIR}")
    add_dependencies(${name} ${KIV_TEST_BUNDLES})
  endif()
endforeach()

# The suites of the started program: its libraries taken whole, as kivapp
# takes them, so that what installs itself at load time is there as in the
# program.
foreach(name app_startup_seams_test app_message_kinds_test)
  if(TARGET ${name})
    target_link_options(${name} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:kivkernel>"
      "$<TARGET_FILE:kivobjects>" "$<TARGET_FILE:kivpatcher>" "$<TARGET_FILE:kivparams>" "$<TARGET_FILE:kivprojects>"
      "$<TARGET_FILE:kivbrowser>" "$<TARGET_FILE:kivmedia>" "$<TARGET_FILE:kivaudio>" "$<TARGET_FILE:kivgraphics>"
      "$<TARGET_FILE:kivwindows>" "$<TARGET_FILE:kivview>" "$<TARGET_FILE:kivframe>"
      "$<TARGET_FILE:kivdataview>" "$<TARGET_FILE:kivconsoleview>" "$<TARGET_FILE:kivdocsview>" "$<TARGET_FILE:kivapi>" "LINKER:--no-whole-archive")
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  endif()
endforeach()

# The plug-in scanner's and the plug-in host's suites scan and host small
# VST3 effects of their own, built from the interface headers that the
# toolkit's module sources carry: a plain one, one that crashes while it is
# scanned, one that hangs there, a file of two effects and one that fails to
# load. Each is a bundle under testplugins/.
if(KIV_WITH_JUCE)
  set(KIV_VST3_SDK ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK)
  set(KIV_TEST_PLUGIN_DIR ${CMAKE_BINARY_DIR}/testplugins)
  add_library(kivtest_vst3_iids STATIC ${KIV_VST3_SDK}/pluginterfaces/base/funknown.cpp
    ${KIV_VST3_SDK}/pluginterfaces/base/coreiids.cpp ${KIV_VST3_SDK}/public.sdk/source/vst/vstinitiids.cpp)
  target_include_directories(kivtest_vst3_iids SYSTEM PUBLIC ${KIV_VST3_SDK})
  # The interface library's own sources, not this project's: built quietly.
  target_compile_options(kivtest_vst3_iids PRIVATE -w)
  set_target_properties(kivtest_vst3_iids PROPERTIES CXX_VISIBILITY_PRESET hidden)
  set(KIV_TEST_PLUGINS)
  foreach(mode_name IN ITEMS "0;KivTestPlain" "1;KivTestCrash" "2;KivTestHang" "3;KivTestShell" "4;KivTestBroken")
    list(GET mode_name 0 mode)
    list(GET mode_name 1 plugin)
    add_library(${plugin} MODULE ${PROJECT_SOURCE_DIR}/tests/scanner/plugins/kiv_test_plugin.cpp)
    set_target_properties(${plugin} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
      LIBRARY_OUTPUT_DIRECTORY ${KIV_TEST_PLUGIN_DIR}/${plugin}.vst3/Contents/x86_64-linux)
    target_compile_definitions(${plugin} PRIVATE KIV_TEST_PLUGIN_MODE=${mode} KIV_TEST_PLUGIN_NAME="${plugin}")
    target_compile_options(${plugin} PRIVATE ${KIV_WARNINGS})
    target_link_libraries(${plugin} PRIVATE kivtest_vst3_iids Threads::Threads)
    list(APPEND KIV_TEST_PLUGINS ${plugin})
  endforeach()
  foreach(src IN LISTS KIV_TEST_SOURCES)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${src})
    if(NOT rel MATCHES "^(scanner|media/audio)/")
      continue()
    endif()
    string(REGEX REPLACE "\\.cpp$" "" name ${rel})
    string(REPLACE "/" "_" name ${name})
    add_dependencies(${name} ${KIV_TEST_PLUGINS})
    target_compile_definitions(${name} PRIVATE KIV_TEST_PLUGIN_DIR="${KIV_TEST_PLUGIN_DIR}")
    if(rel MATCHES "^scanner/")
      target_link_libraries(${name} PRIVATE kivscanner)
      add_dependencies(${name} KivPlugInScanner)
      target_compile_definitions(${name} PRIVATE KIV_SCANNER_PATH="$<TARGET_FILE:KivPlugInScanner>")
    endif()
  endforeach()
endif()

# The MIDI Setup suites load the loopback driver into the program: the suite
# exports the layer's functions as kivapp does.
foreach(name app_midi_setup_test app_midi_ports_gui_test)
  if(TARGET ${name})
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    target_compile_definitions(${name} PRIVATE KIV_TEST_DRIVER_DIR="${KIV_TESTDRIVER_DIR}")
    add_dependencies(${name} loopback)
  endif()
endforeach()
if(TARGET app_midi_setup_gui_test)
  add_dependencies(app_midi_setup_gui_test loopback)
endif()

# libFuzzer targets: fuzz/<name>_fuzz.cpp, built with clang and -fsanitize=fuzzer,address.
# The kernel and the patcher model are instrumented for coverage too, so that the fuzzer is guided
# by the paths taken inside the code it exercises.
target_compile_options(kivkernel PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(kivpatcher PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(kivmedia PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(kivprojects PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(kivbrowser PRIVATE -fsanitize=fuzzer-no-link)
file(GLOB KIV_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(src IN LISTS KIV_FUZZ_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE kivkernel kivobjects)
  if(name MATCHES "^(patcherdoc|compressedtext)")
    # The patcher model, then the libraries it takes only the headers of.
    target_link_libraries(${name} PRIVATE kivpatcher kivobjects kivkernel)
  endif()
  if(name MATCHES "^(time_units|soundfile)")
    target_link_libraries(${name} PRIVATE kivmedia kivobjects kivkernel)
  endif()
  if(name MATCHES "^(collective|searchlang)")
    # The collective reader and the search language, then the libraries they take only the headers of.
    target_link_libraries(${name} PRIVATE kivprojects kivbrowser kivpatcher kivobjects kivkernel)
  endif()
  if(name STREQUAL "markup_fuzz")
    # The markup parser alone: the layout's toolkit half is not needed.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/docs/view/markup_parser.cpp)
    target_link_libraries(${name} PRIVATE EXPAT::EXPAT)
  endif()
  if(name STREQUAL "kivremote_fuzz")
    # The remote-object reader and writer, the server and its connections,
    # which need no toolkit.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app/kivremote.cpp ${PROJECT_SOURCE_DIR}/app/kivserver.cpp
      ${PROJECT_SOURCE_DIR}/app/kivtoken.cpp ${PROJECT_SOURCE_DIR}/app/tcpconnection.cpp
      ${PROJECT_SOURCE_DIR}/app/namedpipeconnection.cpp)
    target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
  endif()
  if(name STREQUAL "midifile_fuzz")
    # The standard MIDI file reader, which needs no toolkit.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/media/midi/smf_reader.cpp)
  endif()
  if(name STREQUAL "svg_fuzz")
    # The drawing layer's checks of SVG text, which need no toolkit.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/graphics/svg_guard.cpp)
  endif()
endforeach()

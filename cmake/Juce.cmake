# JUCE's modules are interface libraries whose sources would compile into every
# target that links them; kivjuce compiles them once and re-exports their
# definitions and include folders.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KIV_CODECS REQUIRED IMPORTED_TARGET zlib libpng libjpeg flac vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(KIV_GTK REQUIRED webkit2gtk-4.0 gtk+-x11-3.0)

set(KIV_JUCE_MODULES
  juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
  juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics juce::juce_audio_devices
  juce::juce_audio_formats juce::juce_audio_processors juce::juce_cryptography)

add_library(kivjuce STATIC)
target_link_libraries(kivjuce PRIVATE ${KIV_JUCE_MODULES})
set(KIV_JUCE_DEFS
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_STANDALONE_APPLICATION=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_APPLICATION_NAME_STRING="Kiv"
  JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}"
  JUCE_PLUGINHOST_VST3=1
  JUCE_MODAL_LOOPS_PERMITTED=1)
target_compile_definitions(kivjuce PUBLIC ${KIV_JUCE_DEFS})
foreach(m IN LISTS KIV_JUCE_MODULES)
  target_include_directories(kivjuce SYSTEM PUBLIC $<TARGET_PROPERTY:${m},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(kivjuce PUBLIC $<TARGET_PROPERTY:${m},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()
# Only the kernel API leaves the executable: JUCE stays hidden.
set_target_properties(kivjuce PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(kivjuce PRIVATE ${KIV_GTK_INCLUDE_DIRS})
target_link_libraries(kivjuce PUBLIC PkgConfig::KIV_CODECS Threads::Threads ${CMAKE_DL_LIBS})
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(ALSA REQUIRED)
target_link_libraries(kivjuce PUBLIC Freetype::Freetype Fontconfig::Fontconfig ALSA::ALSA rt)
# The toolkit's dashed stroke never ends on dashes too short for its float
# positions, and grows without bound on many: every call of it goes through
# the bound in toolkit/toolkit_dashes.cpp first.
target_sources(kivjuce PRIVATE ${PROJECT_SOURCE_DIR}/toolkit/toolkit_dashes.cpp)
# The toolkit's shared-memory window images are made for the user alone and
# removed when the program lets go of them (toolkit/toolkit_shm.cpp).
target_sources(kivjuce PRIVATE ${PROJECT_SOURCE_DIR}/toolkit/toolkit_shm.cpp)
target_include_directories(kivjuce PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(kivjuce INTERFACE
  "LINKER:--wrap=_ZNK4juce14PathStrokeType18createDashedStrokeERNS_4PathERKS1_PKfiRKNS_15AffineTransformEf")

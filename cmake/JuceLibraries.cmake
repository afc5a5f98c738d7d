# JUCE's modules are compiled once, into static libraries that both programs and every test link,
# instead of once per executable as JUCE's own CMake helpers would.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's JUCE has its bundled FLAC and Ogg Vorbis code removed: the system libraries stand in.
pkg_check_modules(AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg)
# On Linux juce_core's URL and WebInputStream speak HTTPS only through libcurl (the update
# checker's request); every program and test that links juce_core links libcurl with it.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)

# The fuzzing build compiles only the modules the readers need, with the sanitizers; line tables
# are enough for its stacks and cost far less to build than full debug information.
if(BRIMVALE_FUZZ_BUILD)
    set(brimvale_juce_modules juce::juce_core juce::juce_audio_basics juce::juce_audio_formats)
elseif(BRIMVALE_TSAN_BUILD)
    # The project store's recent list reads the settings file (juce_data_structures).
    set(brimvale_juce_modules juce::juce_core juce::juce_events juce::juce_data_structures
        juce::juce_audio_basics juce::juce_audio_formats)
else()
    set(brimvale_juce_modules juce::juce_core juce::juce_events juce::juce_data_structures
        juce::juce_audio_basics juce::juce_audio_formats)
endif()

add_library(brimvale_juce_audio STATIC)
target_link_libraries(brimvale_juce_audio
    PRIVATE
        ${brimvale_juce_modules}
    PUBLIC
        PkgConfig::AUDIO_CODECS
        PkgConfig::CURL
        juce::juce_recommended_config_flags)
target_compile_definitions(brimvale_juce_audio
    PUBLIC
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_WEB_BROWSER=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=0
    INTERFACE
        $<TARGET_PROPERTY:brimvale_juce_audio,COMPILE_DEFINITIONS>)
target_include_directories(brimvale_juce_audio
    INTERFACE $<TARGET_PROPERTY:brimvale_juce_audio,INCLUDE_DIRECTORIES>)
# In the fuzzing build the strings, files and sample conversions of juce_core and
# juce_audio_basics are compiled unoptimised, still instrumented: that more than halves the
# longest compile of the build, while the decoders of juce_audio_formats, where an input's time
# goes, keep -O1. The graphics module is not needed there.
if(BRIMVALE_FUZZ_BUILD OR BRIMVALE_TSAN_BUILD)
    target_compile_options(brimvale_juce_audio PRIVATE -gline-tables-only)
    set_source_files_properties(
        ${JUCE_MODULES_DIR}/juce_core/juce_core.cpp
        ${JUCE_MODULES_DIR}/juce_audio_basics/juce_audio_basics.cpp
        PROPERTIES COMPILE_OPTIONS -O0)
endif()
# The thread-sanitizer build goes on to the GUI module: the setup panel's AI-client rows are
# checked there with their own threads.
if(BRIMVALE_FUZZ_BUILD)
    return()
endif()

# Debian builds the graphics module against the system PNG and JPEG libraries.
# The graphics module is a library of its own so that only the views and pictures carry it. Its
# sources are added directly: linking juce::juce_graphics would compile juce_core and juce_events
# a second time, and those already live in brimvale_juce_audio.
pkg_check_modules(GRAPHICS_LIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig libpng libjpeg)
add_library(brimvale_juce_graphics STATIC
    /usr/share/juce/modules/juce_graphics/juce_graphics.cpp)
target_link_libraries(brimvale_juce_graphics
    PUBLIC
        brimvale_juce_audio
        PkgConfig::GRAPHICS_LIBS)
target_compile_definitions(brimvale_juce_graphics
    PUBLIC
        JUCE_MODULE_AVAILABLE_juce_graphics=1
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

# The audio devices module is a library of its own: only the shell's audio links it. On Linux it
# plays through ALSA (libasound2-dev); with no sound card ALSA opens no device and nothing plays.
pkg_check_modules(ALSA_LIBS REQUIRED IMPORTED_TARGET alsa)
add_library(brimvale_juce_devices STATIC
    /usr/share/juce/modules/juce_audio_devices/juce_audio_devices.cpp)
target_link_libraries(brimvale_juce_devices
    PUBLIC
        brimvale_juce_audio
        PkgConfig::ALSA_LIBS)
target_compile_definitions(brimvale_juce_devices
    PUBLIC
        JUCE_MODULE_AVAILABLE_juce_audio_devices=1
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_ALSA=1
        JUCE_JACK=0)

# The GUI module is a library of its own too, for the desktop program's screens and their tests
# only. JUCE reaches X11 through symbols it loads at run time, so only the headers are needed to
# build; the tests draw into images under a virtual X server (Xvfb).
add_library(brimvale_juce_gui STATIC
    /usr/share/juce/modules/juce_gui_basics/juce_gui_basics.cpp)
target_link_libraries(brimvale_juce_gui
    PUBLIC
        brimvale_juce_graphics
        ${CMAKE_DL_LIBS})
target_compile_definitions(brimvale_juce_gui
    PUBLIC
        JUCE_MODULE_AVAILABLE_juce_gui_basics=1
        JUCE_USE_XRANDR=1
        JUCE_USE_XINERAMA=1
        JUCE_USE_XSHM=1
        JUCE_USE_XRENDER=1
        JUCE_USE_XCURSOR=1)

# JUCE's modules are compiled once, into static libraries that both programs and every test link,
# instead of once per executable as JUCE's own CMake helpers would.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's JUCE has its bundled FLAC and Ogg Vorbis code removed: the system libraries stand in.
pkg_check_modules(AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg)

add_library(brimvale_juce_audio STATIC)
target_link_libraries(brimvale_juce_audio
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_audio_basics
        juce::juce_audio_formats
    PUBLIC
        PkgConfig::AUDIO_CODECS
        juce::juce_recommended_config_flags)
target_compile_definitions(brimvale_juce_audio
    PUBLIC
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=0
    INTERFACE
        $<TARGET_PROPERTY:brimvale_juce_audio,COMPILE_DEFINITIONS>)
target_include_directories(brimvale_juce_audio
    INTERFACE $<TARGET_PROPERTY:brimvale_juce_audio,INCLUDE_DIRECTORIES>)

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

# The JUCE modules, compiled once into one static library that every target links.

pkg_check_modules(MIXORA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(MIXORA_CURL REQUIRED IMPORTED_TARGET libcurl)

add_library(mixora_juce STATIC)

target_link_libraries(mixora_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_opengl
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        PkgConfig::MIXORA_CODECS
        PkgConfig::MIXORA_CURL
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

set(MIXORA_JUCE_DEFINITIONS
    JUCE_STANDALONE_APPLICATION=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

target_compile_definitions(mixora_juce PUBLIC ${MIXORA_JUCE_DEFINITIONS})

# Re-export what the modules' interface targets carry, so users of the library see the module
# headers and the same definitions without compiling the modules again.
foreach(module IN ITEMS juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
        juce_gui_extra juce_opengl juce_audio_basics juce_audio_devices juce_audio_formats
        juce_audio_processors juce_audio_utils juce_dsp)
    target_include_directories(mixora_juce INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(mixora_juce INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()

set_target_properties(mixora_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The JUCE modules, compiled once into one static library (mixora_juce_modules), and exposed to our
# code in parts. A library links the part whose headers it may include, and sees no other module's
# headers, so the model, device and engine libraries cannot include a GUI header:
#   mixora_juce_core      juce_core, juce_events, juce_data_structures, juce_cryptography (digests)
#   mixora_juce_graphics  the core part and juce_graphics (colours, images, fonts; no components)
#   mixora_juce_audio     the core part and juce_audio_basics, juce_audio_devices, juce_audio_formats, juce_dsp
#   mixora_juce_gui       all of the above and juce_gui_basics, juce_gui_extra, juce_opengl,
#                         juce_audio_processors, juce_audio_utils
# The parts give the headers as system headers: JUCE's own warnings never show in our builds.

pkg_check_modules(MIXORA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(MIXORA_CURL REQUIRED IMPORTED_TARGET libcurl)

set(MIXORA_JUCE_CORE_MODULES juce_core juce_events juce_data_structures juce_cryptography)
set(MIXORA_JUCE_GRAPHICS_MODULES juce_graphics)
set(MIXORA_JUCE_AUDIO_MODULES juce_audio_basics juce_audio_devices juce_audio_formats juce_dsp)
set(MIXORA_JUCE_GUI_MODULES juce_gui_basics juce_gui_extra juce_opengl juce_audio_processors juce_audio_utils)
set(MIXORA_JUCE_MODULES ${MIXORA_JUCE_CORE_MODULES} ${MIXORA_JUCE_GRAPHICS_MODULES} ${MIXORA_JUCE_AUDIO_MODULES}
    ${MIXORA_JUCE_GUI_MODULES})

add_library(mixora_juce_modules ${MIXORA_LIBRARY_KIND})
foreach(module IN LISTS MIXORA_JUCE_MODULES)
    target_link_libraries(mixora_juce_modules PRIVATE juce::${module})
endforeach()

# JUCE's sources are not ours: compiled without warnings.
target_compile_options(mixora_juce_modules PRIVATE -w)

target_link_libraries(mixora_juce_modules
    PUBLIC
        juce::juce_recommended_config_flags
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
# With JUCE in a shared library its leak counters report JUCE's own static objects at every exit; the
# builds that use shared libraries are the sanitizer builds, where LeakSanitizer watches the heap.
if(MIXORA_SHARED_LIBRARIES)
    list(APPEND MIXORA_JUCE_DEFINITIONS JUCE_CHECK_MEMORY_LEAKS=0)
endif()
target_compile_definitions(mixora_juce_modules PUBLIC ${MIXORA_JUCE_DEFINITIONS})

# Every unit sees the same module definitions (the modules' availability flags included), whatever
# part it links, so all units agree on JUCE's classes.
foreach(module IN LISTS MIXORA_JUCE_MODULES)
    target_compile_definitions(mixora_juce_modules INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()
set_target_properties(mixora_juce_modules PROPERTIES POSITION_INDEPENDENT_CODE ON)

# All modules sit in one folder; each part gets a folder of its own holding links to its modules only.
get_target_property(mixora_juce_core_dirs juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
list(GET mixora_juce_core_dirs 0 MIXORA_JUCE_MODULES_DIR)

function(mixora_add_juce_part part)
    cmake_parse_arguments(ARG "" "" "MODULES;PARTS" ${ARGN})
    set(dir "${CMAKE_BINARY_DIR}/juce_parts/${part}")
    file(MAKE_DIRECTORY "${dir}")
    foreach(module IN LISTS ARG_MODULES)
        if(NOT EXISTS "${dir}/${module}")
            file(CREATE_LINK "${MIXORA_JUCE_MODULES_DIR}/${module}" "${dir}/${module}" SYMBOLIC)
        endif()
    endforeach()
    add_library(mixora_juce_${part} INTERFACE)
    target_include_directories(mixora_juce_${part} SYSTEM INTERFACE "${dir}")
    target_link_libraries(mixora_juce_${part} INTERFACE mixora_juce_modules ${ARG_PARTS})
endfunction()

mixora_add_juce_part(core MODULES ${MIXORA_JUCE_CORE_MODULES})
mixora_add_juce_part(graphics MODULES ${MIXORA_JUCE_GRAPHICS_MODULES} PARTS mixora_juce_core)
mixora_add_juce_part(audio MODULES ${MIXORA_JUCE_AUDIO_MODULES} PARTS mixora_juce_core)
mixora_add_juce_part(gui MODULES ${MIXORA_JUCE_GUI_MODULES} PARTS mixora_juce_graphics mixora_juce_audio)

# What `cmake --install` puts on a machine, and the Debian package `cpack -G DEB` makes of it: the
# program as `bin/talmir-cohera`, its menu entry and icon, the udev rule that lets the logged-in user
# open the devices' HID interfaces, and the interface typefaces that the start-up check looks for.
# The build folder keeps working as it is (scripts/run starts the program from there).

include(GNUInstallDirs)

set(MIXORA_EXECUTABLE_NAME "talmir-cohera")
set(MIXORA_DISPLAY_NAME "TALMIR COHERA")
# udev reads packages' rules from /usr/lib/udev/rules.d: with another prefix give /etc/udev/rules.d.
set(MIXORA_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Where the udev rule is installed (relative: under the prefix)")

install(PROGRAMS "$<TARGET_FILE:Mixora>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME "${MIXORA_EXECUTABLE_NAME}" COMPONENT program)
# A renamed program is no installed target, so `--strip` (and the package) strip it here.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${MIXORA_EXECUTABLE_NAME}\")
    endif()" COMPONENT program)

# A build with shared libraries (the test builds) installs them beside the program, in a folder of its
# own, and points the installed program there.
if(MIXORA_SHARED_LIBRARIES)
    set(MIXORA_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/${MIXORA_EXECUTABLE_NAME}")
    set(mixora_shared_targets "")
    set(mixora_folders "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/resources" "${CMAKE_SOURCE_DIR}")
    while(mixora_folders)
        list(POP_FRONT mixora_folders folder)
        get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(kind ${target} TYPE)
            if(kind STREQUAL "SHARED_LIBRARY")
                list(APPEND mixora_shared_targets ${target})
            endif()
        endforeach()
        if(NOT folder STREQUAL CMAKE_SOURCE_DIR)
            get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
            list(APPEND mixora_folders ${subfolders})
        endif()
    endwhile()
    set_target_properties(${mixora_shared_targets} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${mixora_shared_targets} LIBRARY DESTINATION "${MIXORA_PRIVATE_LIBDIR}" COMPONENT program)
    install(CODE "
        file(RPATH_SET FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${MIXORA_EXECUTABLE_NAME}\"
             NEW_RPATH \"\$ORIGIN/../${MIXORA_PRIVATE_LIBDIR}\")" COMPONENT program)
    # dpkg-shlibdeps finds the private libraries in the package tree (a path relative to it).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "usr/${MIXORA_PRIVATE_LIBDIR}")
endif()

configure_file("${CMAKE_SOURCE_DIR}/resources/linux/talmir-cohera.desktop.in"
               "${CMAKE_BINARY_DIR}/resources/linux/${MIXORA_EXECUTABLE_NAME}.desktop" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/resources/linux/${MIXORA_EXECUTABLE_NAME}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT program)

file(GLOB mixora_icon_sizes RELATIVE "${CMAKE_SOURCE_DIR}/resources/linux/icons" "${CMAKE_SOURCE_DIR}/resources/linux/icons/*")
foreach(size IN LISTS mixora_icon_sizes)
    install(FILES "${CMAKE_SOURCE_DIR}/resources/linux/icons/${size}/${MIXORA_EXECUTABLE_NAME}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps" COMPONENT program)
endforeach()

install(FILES "${MIXORA_UDEV_RULE}" DESTINATION "${MIXORA_UDEV_RULES_DIR}" COMPONENT program)

# scripts/make-interface-fonts makes them (scripts/setup runs it).
file(GLOB mixora_fonts "${CMAKE_SOURCE_DIR}/resources/fonts/*.ttf" "${CMAKE_SOURCE_DIR}/resources/fonts/*.otf"
                       "${CMAKE_SOURCE_DIR}/resources/fonts/LICENSE-*.txt")
if(NOT mixora_fonts)
    message(WARNING "resources/fonts is empty: run scripts/setup (or scripts/make-interface-fonts) before installing")
endif()
install(FILES ${mixora_fonts} DESTINATION "${CMAKE_INSTALL_DATADIR}/fonts/talmir" COMPONENT program)

# The Debian package. Its library dependencies come from dpkg-shlibdeps; the sound server and the
# tray host are what the program uses at run time without linking them.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${MIXORA_EXECUTABLE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "TALMIR")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Companion and virtual mixer for TALMIR audio devices")
set(CPACK_PACKAGE_DESCRIPTION "Controls TALMIR USB microphones, wireless kits and consoles, and mixes every source into the virtual devices that call and streaming programs use.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TALMIR")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire, wireplumber")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE "zstd")
include(CPack)

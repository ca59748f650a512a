# Install rules for both clocks.
#
# Both programs are called `clock` in the build tree; installed side by side
# they become clock-dos and clock-win, each with its manual page, desktop
# entry and icon. Include this file at the end of the top-level CMakeLists.txt,
# after the program targets exist.

include_guard(GLOBAL)
include(GNUInstallDirs)

set(CLOCK_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CLOCK_MAN_DIR ${PROJECT_SOURCE_DIR}/docs/man)
set(CLOCK_STAGE_DIR ${CMAKE_BINARY_DIR}/packaging)
set(CLOCK_ICON_SIZES 32 48 64 128 256)

find_program(CLOCK_GZIP gzip REQUIRED)

# install(TARGETS) cannot rename, so the programs are installed as files.
# That also skips the stripping of `cmake --install --strip` and of CPack,
# which is redone here.
function(clock_install_program target name)
    install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${name})
    if(CMAKE_STRIP)
        install(CODE "
            if(CMAKE_INSTALL_DO_STRIP)
                execute_process(COMMAND \"${CMAKE_STRIP}\"
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\"
                    RESULT_VARIABLE clock_strip_result)
                if(NOT clock_strip_result EQUAL 0)
                    message(FATAL_ERROR \"strip ${name} failed: \${clock_strip_result}\")
                endif()
            endif()")
    endif()
endfunction()

# Manual pages are installed gzipped, as man-db and Debian expect.
function(clock_install_man_page page)
    set(source ${CLOCK_MAN_DIR}/${page}.1)
    set(staged ${CLOCK_STAGE_DIR}/man/${page}.1)
    add_custom_command(OUTPUT ${staged}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CLOCK_STAGE_DIR}/man
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${staged}
        COMMAND ${CLOCK_GZIP} -9 -n -f ${staged}
        DEPENDS ${source}
        COMMENT "Compressing the manual page ${page}.1"
        VERBATIM)
    add_custom_target(${page}_man ALL DEPENDS ${staged}.gz)
    install(FILES ${staged}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The icon's PNG sizes are rendered from its SVG drawing by our clock-icon.
function(clock_install_icon name)
    set(drawing ${CLOCK_PACKAGING_DIR}/${name}.svg)
    set(pngs)
    foreach(size IN LISTS CLOCK_ICON_SIZES)
        set(png ${CLOCK_STAGE_DIR}/icons/${size}x${size}/${name}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CLOCK_STAGE_DIR}/icons/${size}x${size}
            # A sanitizer build runs the renderer too; Qt's own leaks must not fail the build.
            COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                $<TARGET_FILE:clock_icon> ${drawing} ${png} ${size}
            DEPENDS clock_icon ${drawing}
            COMMENT "Rendering the icon ${name} at ${size} x ${size}"
            VERBATIM)
        list(APPEND pngs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(${name}_icon ALL DEPENDS ${pngs})
    install(FILES ${drawing} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endfunction()

function(clock_install name target)
    if(NOT TARGET ${target})
        message(STATUS "Install: ${name} left out, there is no target ${target}")
        return()
    endif()
    clock_install_program(${target} ${name})
    clock_install_man_page(${name})
    clock_install_icon(${name})
    install(FILES ${CLOCK_PACKAGING_DIR}/${name}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endfunction()

clock_install(clock-dos dos_clock)
clock_install(clock-win win_clock)

# What `make install` builds: the installed files, not the tests.
add_custom_target(clock_installed)
foreach(name_target clock-dos:dos_clock clock-win:win_clock)
    string(REPLACE ":" ";" name_target ${name_target})
    list(GET name_target 0 name)
    list(GET name_target 1 target)
    if(TARGET ${target})
        add_dependencies(clock_installed ${target} ${name}_man ${name}_icon)
    endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CLOCK_PACKAGING_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(CLOCK_BUILD_TESTS)
    # The installed tree's check validates its desktop entries too.
    clock_test_tools(desktop_tools TESTS packaging.desktop_entries packaging.install_tree
        PROGRAMS desktop-file-validate)
    if(desktop_tools)
        add_test(NAME packaging.desktop_entries
            COMMAND ${CLOCK_TOOL_DESKTOP_FILE_VALIDATE} ${CLOCK_PACKAGING_DIR}/clock-dos.desktop
                ${CLOCK_PACKAGING_DIR}/clock-win.desktop)
        set_tests_properties(packaging.desktop_entries PROPERTIES TIMEOUT 30 LABELS package)
        add_test(NAME packaging.install_tree
            COMMAND bash ${CLOCK_PACKAGING_DIR}/check-install.sh ${CMAKE_BINARY_DIR})
        set_tests_properties(packaging.install_tree PROPERTIES TIMEOUT 120 LABELS package)
    endif()
    add_test(NAME packaging.man_pages
        COMMAND bash ${CLOCK_PACKAGING_DIR}/check-man-pages.sh ${CLOCK_MAN_DIR}/clock-dos.1
            ${CLOCK_MAN_DIR}/clock-win.1)
    set_tests_properties(packaging.man_pages PROPERTIES TIMEOUT 60 LABELS package)
    add_test(NAME packaging.man_page_keys
        COMMAND bash ${CLOCK_PACKAGING_DIR}/check-man-keys.sh ${PROJECT_SOURCE_DIR}/win/frmclock_design.cpp
            ${CLOCK_MAN_DIR}/clock-win.1)
    set_tests_properties(packaging.man_page_keys PROPERTIES TIMEOUT 60 LABELS package)
endif()

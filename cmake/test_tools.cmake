# The programs, libraries and files the tests run that the build does not
# make. A group of tests names what it needs with clock_test_tools().
#
# With CLOCK_REQUIRE_TEST_TOOLS (on whenever CI=true) a missing one is a
# configure error naming it, so that no test can vanish from a CI run.
# Otherwise the tests that need it are left out and named in
# left-out-tests.txt in the build folder, which `make test` prints at its end.

include_guard(GLOBAL)

set(clock_ci_default OFF)
if("$ENV{CI}" STREQUAL "true")
    set(clock_ci_default ON)
endif()
option(CLOCK_REQUIRE_TEST_TOOLS "A missing test tool stops the configure instead of leaving tests out"
    ${clock_ci_default})
if(clock_ci_default AND NOT CLOCK_REQUIRE_TEST_TOOLS)
    set(CLOCK_REQUIRE_TEST_TOOLS ON CACHE BOOL "" FORCE)
endif()

# clock_test_tools(<found> TESTS <test>...
#                  [PROGRAMS <name>|<folder>/<name>...]
#                  [LIBRARIES <folder>/<file>|<file>...]
#                  [FILES <path>...])
# Sets <found> to whether everything is there, and CLOCK_TOOL_<NAME> (the name
# in capitals, other characters as _) to each program's and library's path. A
# program given with a folder is also looked for in /usr/lib/<folder> and
# /lib/<folder>; a library with a folder in that folder under the library
# folders.
function(clock_test_tools found)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TESTS;PROGRAMS;LIBRARIES;FILES")
    set(missing)
    foreach(program IN LISTS arg_PROGRAMS)
        get_filename_component(name ${program} NAME)
        get_filename_component(folder ${program} DIRECTORY)
        string(MAKE_C_IDENTIFIER ${name} variable)
        string(TOUPPER CLOCK_TOOL_${variable} variable)
        # The tests run it by name: where PATH does not reach, it is missing.
        if(folder)
            find_program(${variable} ${name} PATHS /usr/lib/${folder} /lib/${folder} NO_CMAKE_SYSTEM_PATH)
        else()
            find_program(${variable} ${name} NO_CMAKE_SYSTEM_PATH)
        endif()
        if(NOT ${variable})
            list(APPEND missing ${name})
        endif()
    endforeach()
    foreach(library IN LISTS arg_LIBRARIES)
        get_filename_component(name ${library} NAME)
        get_filename_component(folder ${library} DIRECTORY)
        string(MAKE_C_IDENTIFIER ${name} variable)
        string(TOUPPER CLOCK_TOOL_${variable} variable)
        find_library(${variable} NAMES ${name} PATH_SUFFIXES ${folder})
        if(NOT ${variable})
            list(APPEND missing ${name})
        endif()
    endforeach()
    foreach(file IN LISTS arg_FILES)
        if(NOT EXISTS ${file})
            list(APPEND missing ${file})
        endif()
    endforeach()

    if(NOT missing)
        set(${found} TRUE PARENT_SCOPE)
        return()
    endif()
    set(${found} FALSE PARENT_SCOPE)
    list(JOIN missing ", " missing)
    clock_leave_out_tests("${missing}" ${arg_TESTS})
endfunction()

# clock_leave_out_tests(<what is missing> <test>...): the tests cannot be
# added for want of something clock_test_tools() does not look for; an
# error under CLOCK_REQUIRE_TEST_TOOLS.
function(clock_leave_out_tests missing)
    list(JOIN ARGN ", " tests)
    if(CLOCK_REQUIRE_TEST_TOOLS)
        # An error that lets the configure go on, so that one run names every
        # missing tool.
        message(SEND_ERROR "Missing test tool: ${missing} (for ${tests}). "
            "bash scripts/deps.sh installs what scripts/packages.txt lists.")
    else()
        message(STATUS "Left out for want of ${missing}: ${tests}")
        foreach(test IN LISTS ARGN)
            set_property(GLOBAL APPEND PROPERTY CLOCK_LEFT_OUT_TESTS "${test} (needs ${missing})")
        endforeach()
    endif()
endfunction()

# Writes left-out-tests.txt; called once, after every test is added.
function(clock_write_left_out_tests)
    get_property(left_out GLOBAL PROPERTY CLOCK_LEFT_OUT_TESTS)
    set(text "")
    foreach(line IN LISTS left_out)
        string(APPEND text "${line}\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/left-out-tests.txt "${text}")
endfunction()

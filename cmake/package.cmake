# The Debian package of both clocks: `cpack -G DEB` in the build dir, or
# `make package` at the top. Include after install.cmake.
#
# Run-time dependencies come from dpkg-shlibdeps (Qt, libchafa, the C++
# runtime) plus what no library link shows: libcanberra with its sound
# theme (opened at the first sound) and the fonts the window clock's faces
# resolve to.

include_guard(GLOBAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clock)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The clock developers <clock@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two desk clocks: a 16-colour DOS-style clock and a window clock")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "two desk clocks: a 16-colour DOS-style clock and a window clock
 clock-dos draws a 640 x 480 analog face in the 16 colours of the classic
 PC palette, with hands in random colours, in a desktop window or in the
 terminal (sixel, kitty or Unicode symbols). Any key ends it.
 .
 clock-win shows an analog dial in two styles or a digital readout, has a
 once-only alarm, and a settings panel that sets the system clock's time
 of day through systemd-timedated.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcanberra0, fonts-liberation2, fonts-dejavu-core, fonts-dejavu-extra, fonts-urw-base35")
# Glyphs for the AM/PM designators of Japanese and Chinese (VL Gothic, 8.1 MB
# installed) and of Korean (Lexi Gulim, 1.6 MB; other Hangul faces take 28 to
# 91 MB); Hebrew and Arabic come with DejaVu. Most desktops of those
# languages have a face already; without one the clock shows "AM" and "PM".
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-vlgothic, fonts-lexi-gulim")
# Only a Wayland session without XWayland needs Qt's Wayland plugin. The
# alarm's sound reaches a PulseAudio or PipeWire server directly through
# libcanberra's pulse backend; without it, through ALSA.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland, libcanberra-pulse")
# Root-owned files in the package whoever builds it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

if(CLOCK_BUILD_TESTS AND NOT CLOCK_SANITIZE)
    clock_test_tools(package_tools TESTS package
        PROGRAMS dpkg-deb dpkg-shlibdeps apt-get file readelf desktop-file-validate xvfb-run)
    if(package_tools)
        add_test(NAME package COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-package.sh ${CMAKE_BINARY_DIR})
        # 77: the apt simulation could not run (no package lists); never under CI.
        set_tests_properties(package PROPERTIES TIMEOUT 600 LABELS package SKIP_RETURN_CODE 77)
    endif()
endif()

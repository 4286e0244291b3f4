# The Debian package, made by CPack from the install rules (scripts/build-deb):
# build/deb/vgademos_<version>_<arch>.deb. Its dependencies are worked out by
# dpkg-shlibdeps from the libraries the programs were linked with (and SDL2
# for the window, below), so they follow the back ends that were built.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vgademos)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vgademos maintainers")
set(CPACK_PACKAGE_CONTACT "vgademos maintainers <maintainers@users.noreply.c-seed-264506d6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two VGA-era graphics demos on an emulated PC, and a recorder")
set(CPACK_PACKAGE_DESCRIPTION "wavemesh draws a rotating wireframe wave surface in 16 colours, and
bobtrail moves shading bobs that leave brightening trails in 256 colours.
Both run on a small emulated PC of their era (its VGA card and 70 Hz
refresh, BIOS video service and graphics library) and show exactly what
that machine would have shown: in a window, or in a terminal with
character cells, sixels or the kitty graphics protocol.

vgacap runs either demo with no display and records it, several outputs
from one run: an animated GIF, an animated WebP, a video (MP4, WebM or
MKV), PNG pictures (every frame, or the final one) and a trace of the
calls the demo makes.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window loads SDL2 when a window is first wanted (see
# platform/displays/window/sdl_library.h), so SDL2 is not among the
# libraries the programs are linked with, where dpkg-shlibdeps looks: it is
# named here, and the libraries found are added to it.
if(VGADEMOS_WINDOW)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as dh_strip strips: symbols and debugging sections go, the
# compilers' .comment sections stay (lintian mentions them as info only, and
# Debian's own packages keep them).
set(CPACK_STRIP_FILES ON)
# Modes as Debian expects them, whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

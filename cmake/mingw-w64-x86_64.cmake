# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers, in
# their posix flavour: its libstdc++ has std::thread (through winpthread),
# which the win32 flavour lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

# Libraries and headers come from the mingw tree only, never from the
# build machine's own /usr (which has SDL2, libpng, chafa for Linux);
# programs (ninja, pkg-config, gzip) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry libstdc++, libgcc and winpthread inside them, so that
# an .exe runs on any Windows with nothing beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

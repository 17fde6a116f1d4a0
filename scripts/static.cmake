# CMake toolchain file: the programs linked statically and stripped by
# Debian's compiler for an architecture, against its C library or against
# musl.  scripts/lib/targets.sh (buildStatic) gives the two variables:
#   VALUEFILES_TRIPLET  the architecture's triplet, as dpkg-architecture
#                       names it (arm-linux-gnueabihf): the compiler's
#   VALUEFILES_MUSL     for a musl build, musl's triplet, as musl-dev names
#                       its wrapper of the compiler (arm-linux-musleabihf)
# The programs include no header of the C++ library (the top
# CMakeLists.txt), so against musl they see musl's headers alone, and
# musl's wrapper of the C compiler links them with its start files and
# library.
set(CMAKE_SYSTEM_NAME Linux)
# try_compile's projects read this file again, with these.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VALUEFILES_TRIPLET VALUEFILES_MUSL)

set(CMAKE_CXX_COMPILER ${VALUEFILES_TRIPLET}-g++)
set(linker ${VALUEFILES_TRIPLET}-g++)
if(VALUEFILES_MUSL)
  set(CMAKE_CXX_FLAGS_INIT "-nostdinc -isystem /usr/include/${VALUEFILES_MUSL}")
  set(linker "REALGCC=${VALUEFILES_TRIPLET}-gcc ${VALUEFILES_MUSL}-gcc")
endif()
if(VALUEFILES_TRIPLET MATCHES "^arm-")
  # arm notes that the passing of some arguments changed in GCC 7.1, which
  # matters only when linking with objects built before it.
  string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")
endif()
set(CMAKE_CXX_LINK_EXECUTABLE
    "${linker} -static -s <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

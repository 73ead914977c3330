# The part of the mingw-w64 toolchain files that both Windows targets share;
# the file that includes it sets CMAKE_SYSTEM_PROCESSOR and MEAN_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)
# The win32 thread model: the program needs no POSIX threads library.
# -DMEAN_MINGW_THREADS=posix takes the compilers of the POSIX thread model
# instead, whose C++ library has std::mutex: GoogleTest needs it, and with it
# the build makes the unit tests as Windows programs too.
if(MEAN_MINGW_THREADS STREQUAL "posix")
  find_program(CMAKE_CXX_COMPILER NAMES ${MEAN_MINGW_TRIPLE}-g++-posix REQUIRED)
  # GoogleTest's project enables C too.
  find_program(CMAKE_C_COMPILER NAMES ${MEAN_MINGW_TRIPLE}-gcc-posix REQUIRED)
else()
  find_program(CMAKE_CXX_COMPILER NAMES ${MEAN_MINGW_TRIPLE}-g++-win32 ${MEAN_MINGW_TRIPLE}-g++
               REQUIRED)
endif()
find_program(CMAKE_RC_COMPILER NAMES ${MEAN_MINGW_TRIPLE}-windres REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${MEAN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The part of the mingw-w64 toolchain files that both Windows targets share;
# the file that includes it sets CMAKE_SYSTEM_PROCESSOR and MEAN_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)
# The win32 thread model: the program needs no POSIX threads library.
find_program(CMAKE_CXX_COMPILER NAMES ${MEAN_MINGW_TRIPLE}-g++-win32 ${MEAN_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MEAN_MINGW_TRIPLE}-windres REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${MEAN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

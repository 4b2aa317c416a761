# 32-bit Windows programs with mingw-w64, the kind the game's Windows clients are. Built here but not run:
# this machine's kernel runs no 32-bit programs (a player's Linux machine with 32-bit support runs them
# under Wine).
set(MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/MingwW64.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

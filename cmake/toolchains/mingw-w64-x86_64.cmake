# 64-bit Windows programs with mingw-w64; they run here under Wine.
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwW64.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# One place for the language standard and warnings: every target links launcher_options.
add_library(launcher_options INTERFACE)
target_compile_features(launcher_options INTERFACE cxx_std_20)
set_target_properties(launcher_options PROPERTIES INTERFACE_CXX_EXTENSIONS OFF)
target_compile_options(launcher_options INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
        -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough -Wno-missing-field-initializers>
    $<$<CXX_COMPILER_ID:MSVC>:/W4 /permissive- /utf-8>)
target_compile_definitions(launcher_options INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING)

option(LAUNCHER_WERROR "Treat warnings as errors" OFF)
if(LAUNCHER_WERROR)
    target_compile_options(launcher_options INTERFACE $<$<CXX_COMPILER_ID:GNU,Clang>:-Werror>)
endif()

option(LAUNCHER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(LAUNCHER_SANITIZE)
    target_compile_options(launcher_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(launcher_options INTERFACE -fsanitize=address,undefined)
endif()

# Sanitizer and fuzzer reports need only the line tables; full debug information of the Qt-heavy code makes
# those builds about a fifth slower. Configure with -DLAUNCHER_LINE_TABLES_ONLY=OFF for a debugger session.
option(LAUNCHER_LINE_TABLES_ONLY "Debug information of source lines only (-g1)" OFF)
if(LAUNCHER_LINE_TABLES_ONLY)
    target_compile_options(launcher_options INTERFACE $<$<CXX_COMPILER_ID:GNU,Clang>:-g1>)
endif()

# Fuzzing: every target is instrumented for coverage and checked by the sanitizers; only the fuzz targets
# link libFuzzer's driver (fuzz/). Needs clang.
option(LAUNCHER_FUZZ "Build the libFuzzer targets of fuzz/ (clang)" OFF)
if(LAUNCHER_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "LAUNCHER_FUZZ needs clang (the fuzz preset sets it)")
    endif()
    target_compile_options(launcher_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(launcher_options INTERFACE -fsanitize=address,undefined)
endif()

# Library targets of the src/ folders: sources are the folder's own files. Every product include names its
# folder from src/ ("directory/ServerInfo.h"), so that a header's layer shows where it is included.
function(launcher_library name folder)
    file(GLOB _sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
    list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
    set(_cpp ${_sources})
    list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
    if(NOT _cpp)
        # A library without sources would link as nothing and hide a folder that went missing.
        message(FATAL_ERROR "${name}: no sources in ${folder}")
    endif()
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC launcher_options ${ARGN})
endfunction()

# The sources of a folder with one subfolder per kind of system (posix/, win32/): its own files and those
# of the system built for.
function(launcher_backend_sources out folder)
    if(WIN32)
        set(_backend win32)
    else()
        set(_backend posix)
    endif()
    file(GLOB _sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h" "${folder}/${_backend}/*.cpp"
        "${folder}/${_backend}/*.h")
    set(${out} ${_sources} PARENT_SCOPE)
endfunction()

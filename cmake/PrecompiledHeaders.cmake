# Precompiled headers. Most of the compile time of the Qt layers and of the tests went into parsing the same Qt,
# GoogleTest and standard headers in every file. Each set below is precompiled once, by a small library of its
# own, and shared (REUSE_FROM) by the targets whose compile definitions include the set's: GCC takes a
# precompiled header only where the macros it was made with are defined alike, and quietly parses the headers
# otherwise. Off for the fuzz build, so that one build of the product still finds every header it needs
# through its own includes.
option(LAUNCHER_PCH "Precompile the headers shared by the Qt layers and the tests" ON)

# A compiler cache stores what was compiled with a precompiled header only when told to trust the macros and time
# stamps the header was made with.
if(LAUNCHER_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "SLOPPINESS")
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
        ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(LAUNCHER_PCH_STD <algorithm> <chrono> <cstdint> <filesystem> <fstream> <functional> <map> <memory> <mutex>
    <optional> <set> <sstream> <string> <string_view> <thread> <utility> <vector>)
set(LAUNCHER_PCH_QT_CORE <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
    <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QObject> <QString> <QStringList> <QThread> <QTimer>
    <QUrl> <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest> <QTcpServer> <QTcpSocket>)
set(LAUNCHER_PCH_QT_WIDGETS <QApplication> <QDialog> <QImage> <QLabel> <QPainter> <QPixmap> <QPushButton> <QWidget>)

# launcher_pch_set(<name> <libraries> HEADERS <headers>...): the library that precompiles one set.
function(launcher_pch_set name)
    cmake_parse_arguments(ARG "" "" "LIBRARIES;HEADERS" ${ARGN})
    if(NOT LAUNCHER_PCH)
        return()
    endif()
    set(_source "${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp")
    if(NOT EXISTS "${_source}")
        file(WRITE "${_source}" "// Precompiles the header set ${name}; nothing else.\n")
    endif()
    add_library(${name} STATIC "${_source}")
    target_link_libraries(${name} PRIVATE launcher_options ${ARG_LIBRARIES})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# launcher_use_pch(<set> <target>...)
function(launcher_use_pch set)
    if(LAUNCHER_PCH)
        foreach(_target IN LISTS ARGN)
            target_precompile_headers(${_target} REUSE_FROM ${set})
        endforeach()
    endif()
endfunction()

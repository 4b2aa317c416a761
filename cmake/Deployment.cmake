# Reads the deployment settings file into a generated header of constants, so that the launcher,
# the operator tools, the tests and the simulators are all built from the same values.
set(LAUNCHER_DEPLOYMENT "${PROJECT_SOURCE_DIR}/deploy/settings.ini" CACHE FILEPATH "Deployment settings file")
if(NOT EXISTS "${LAUNCHER_DEPLOYMENT}")
    message(FATAL_ERROR "Deployment settings file not found: ${LAUNCHER_DEPLOYMENT}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${LAUNCHER_DEPLOYMENT}")

file(STRINGS "${LAUNCHER_DEPLOYMENT}" _deploy_lines ENCODING UTF-8)
# Settings that are numbers; every other setting is a text.
set(LAUNCHER_DEPLOYMENT_INTEGERS AnsiCodePage ChangePasswordIdent GetBackPasswordIdent MiniSpeedReportCode
    MiniCheatReportCode)
set(_deploy_body "")
set(_deploy_names "")
foreach(_line IN LISTS _deploy_lines)
    if(_line MATCHES "^[ \t]*;" OR _line MATCHES "^[ \t]*\\[" OR _line MATCHES "^[ \t]*$")
        continue()
    endif()
    if(NOT _line MATCHES "^([A-Za-z][A-Za-z0-9_]*)=(.*)$")
        message(FATAL_ERROR "${LAUNCHER_DEPLOYMENT}: not a setting line: ${_line}")
    endif()
    set(_name "${CMAKE_MATCH_1}")
    set(_value "${CMAKE_MATCH_2}")
    if(_name IN_LIST _deploy_names)
        message(FATAL_ERROR "${LAUNCHER_DEPLOYMENT}: ${_name} is set twice")
    endif()
    list(APPEND _deploy_names "${_name}")
    string(REPLACE "\\" "\\\\" _value "${_value}")
    string(REPLACE "\"" "\\\"" _value "${_value}")
    if(_name IN_LIST LAUNCHER_DEPLOYMENT_INTEGERS)
        if(NOT _value MATCHES "^-?[0-9]+$")
            message(FATAL_ERROR "${LAUNCHER_DEPLOYMENT}: ${_name} must be an integer")
        endif()
        string(APPEND _deploy_body "inline constexpr int k${_name} = ${_value};\n")
    else()
        string(APPEND _deploy_body "inline constexpr std::string_view k${_name} = \"${_value}\";\n")
    endif()
endforeach()

foreach(_required OuterKeyText InnerKeyText SkinKeyText LongKeyText ShortKeyText CodingAlphabet CoderDefaultKey
        HandshakeKeyText1 HandshakeKeyText2 EnvKeyText EnvSignText AccountServiceBaseURL RegisterSignKey
        PhotoAlbumBaseURL SharePageBaseURL AnsiCodePage AnsiCodePageName ChangePasswordIdent ChangePasswordFields
        GetBackPasswordIdent GetBackPasswordFields AccountFieldSeparator CheatProgramNames MiniSpeedReportCode
        MiniCheatReportCode)
    if(NOT _required IN_LIST _deploy_names)
        message(FATAL_ERROR "${LAUNCHER_DEPLOYMENT}: ${_required} is missing")
    endif()
endforeach()

set(_deploy_dir "${PROJECT_BINARY_DIR}/generated")
file(CONFIGURE OUTPUT "${_deploy_dir}/deployment/DeploymentSettings.h" CONTENT
"// Generated from ${LAUNCHER_DEPLOYMENT} at configure time. Do not edit.
#pragma once

#include <string_view>

namespace deployment {
${_deploy_body}} // namespace deployment
" @ONLY)

add_library(launcher_deployment INTERFACE)
target_include_directories(launcher_deployment INTERFACE "${_deploy_dir}")

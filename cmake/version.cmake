# SPDX-License-Identifier: EUPL-1.2
# The program's version is stated once, in project() of the top CMakeLists.txt. Included there
# after project(), and by web/CMakeLists.txt (another project) before its own project(), this
# gives it as TRIBUTELLO_VERSION; tributello_version_target() then makes the target that hands
# it to the code: TRIBUTELLO_VERSION, a string literal ("5.0").
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt tributello_project_line
     REGEX "^project\\(Tributello VERSION [0-9]+(\\.[0-9]+)* ")
string(REGEX MATCH "[0-9]+(\\.[0-9]+)*" TRIBUTELLO_VERSION "${tributello_project_line}")
if(NOT TRIBUTELLO_VERSION)
    message(FATAL_ERROR "No project(Tributello VERSION ...) in the top CMakeLists.txt")
endif()

function(tributello_version_target)
    add_library(tributello_version INTERFACE)
    target_compile_definitions(tributello_version INTERFACE
        TRIBUTELLO_VERSION="${TRIBUTELLO_VERSION}")
endfunction()

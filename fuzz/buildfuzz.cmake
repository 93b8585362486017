# SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds fuzz/project with clang into BUILD_DIR.
# Inputs: SOURCE_DIR, BUILD_DIR, Qt6_DIR, GENERATOR, MAKE_PROGRAM.

find_program(CLANGXX NAMES clang++ clang++-14)
if(NOT CLANGXX)
    message(FATAL_ERROR "clang++ not found. The fuzz tests need clang with libFuzzer: "
                        "apt-get install clang libclang-rt-14-dev")
endif()

set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR}/fuzz/project -B ${BUILD_DIR}
    -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DQt6_DIR=${Qt6_DIR} -DQUELLNODE_SOURCE_DIR=${SOURCE_DIR})
if(GENERATOR)
    list(APPEND configure -G ${GENERATOR})
endif()
if(MAKE_PROGRAM)
    list(APPEND configure -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
execute_process(COMMAND ${configure} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the fuzz targets with ${CLANGXX} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -j2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the fuzz targets failed")
endif()

# SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# The program is built in layers, one static library per folder of src/, each seeing only
# its own layer and those below it:
#
#   protocol, replies          command texts and framing; settings record, reply scanner
#   readings, profiles         the readings over time; configuration profiles: file,
#                              comparison, restoring commands
#   link                       serial link, port names and lists, console buffer
#   console, gui               the console's view; dialogs, error handler, onSignal(), port box
#   panels                     the tab pages and the command bar
#   app                        the main window (the frame), the About window, the profile menu
#
# Headers are included as "<folder>/<file>.h". A library's include root in the build tree
# holds a link to its own folder alone, so a header of a layer it does not link cannot be
# found: an include pointing up the table fails to compile.
function(quellnode_layer target folder)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    set(root ${CMAKE_BINARY_DIR}/layers/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
endfunction()

# SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# What a Debian user expects beside the programs (each binary installs its own rule): the
# desktop entry, the AppStream metadata, the icon in the hicolor sizes, the man pages, and in
# /usr/share/doc/quellnode-tools the copyright file and the Debian changelog.
set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_out})
set(app_id org.quellnode.QuellnodeTools)

install(FILES ${packaging_dir}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_dir}/${app_id}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The copyright file lists the libraries the programs link from the table the About window
# shows (src/app/linkedlibraries.cpp), so the two cannot drift apart.
add_executable(writecopyright ${packaging_dir}/writecopyright.cpp
    ${PROJECT_SOURCE_DIR}/src/app/linkedlibraries.cpp)
target_include_directories(writecopyright PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(writecopyright PRIVATE Qt6::Core)
add_custom_command(OUTPUT ${packaging_out}/copyright
    COMMAND writecopyright ${packaging_dir}/copyright.in ${packaging_out}/copyright
    DEPENDS writecopyright ${packaging_dir}/copyright.in
    COMMENT "Writing the package's copyright file")
set(packaging_files ${packaging_out}/copyright)

# The package's version is the project's with the Debian revision of the changelog's newest
# entry, which must be for this version.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging_dir}/changelog)
file(STRINGS ${packaging_dir}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^quellnode-tools \\(${PROJECT_VERSION}-([0-9]+)\\) ")
    message(FATAL_ERROR "packaging/changelog: the newest entry is not for ${PROJECT_VERSION}-N: "
        "add one for this version")
endif()
set(debian_revision ${CMAKE_MATCH_1})

# gzip -n: no name or time stamp inside, so the same files give the same package.
find_program(GZIP gzip REQUIRED)
function(packaging_gzip source target)
    add_custom_command(OUTPUT ${target}
        COMMAND ${GZIP} -9 -n -c ${source} > ${target}
        DEPENDS ${source} VERBATIM)
endfunction()
packaging_gzip(${packaging_dir}/changelog ${packaging_out}/changelog.Debian.gz)
list(APPEND packaging_files ${packaging_out}/changelog.Debian.gz)

# quellnode-tools and quellnode-cli have pages written by hand; quellnode-sim's is made from
# its --help by help2man, so that it lists its options as the program has them. The PATH
# makes the program print its plain name in the usage line.
find_program(HELP2MAN help2man REQUIRED)
add_custom_command(OUTPUT ${packaging_out}/quellnode-sim.1
    COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:quellnode-sim>:/usr/bin:/bin"
        ${HELP2MAN} --no-info --section=1 --source=QuellnodeTools
        --version-string=${PROJECT_VERSION}
        "--name=a stand-in Quellnode controller on a pseudo-terminal"
        --include=${packaging_dir}/quellnode-sim.h2m
        --output=${packaging_out}/quellnode-sim.1 quellnode-sim
    DEPENDS quellnode-sim ${packaging_dir}/quellnode-sim.h2m VERBATIM)
foreach(page quellnode-tools.1 quellnode-cli.1)
    packaging_gzip(${packaging_dir}/${page} ${packaging_out}/${page}.gz)
    list(APPEND man_pages ${packaging_out}/${page}.gz)
endforeach()
packaging_gzip(${packaging_out}/quellnode-sim.1 ${packaging_out}/quellnode-sim.1.gz)
list(APPEND man_pages ${packaging_out}/quellnode-sim.1.gz)

# The icon for menus, docks and software centres at the usual hicolor sizes, from the SVG.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_sizes 16 22 24 32 48 64 128 256)
foreach(size ${icon_sizes})
    set(icon ${packaging_out}/icons/${size}x${size}/${app_id}.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}x${size}
        COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png
            --output=${icon} ${packaging_dir}/${app_id}.svg
        DEPENDS ${packaging_dir}/${app_id}.svg VERBATIM)
    list(APPEND packaging_files ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

add_custom_target(packaging_files ALL DEPENDS ${packaging_files} ${man_pages})

install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_out}/copyright ${packaging_out}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quellnode-tools)
install(FILES ${packaging_dir}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME quellnode-tools)

# The programs link system libraries only; Debian installs take no run-time search path.
set_target_properties(quellnode-tools quellnode-sim quellnode-cli PROPERTIES INSTALL_RPATH "")
# Lazy binding off, so the relocation table can be made read-only at start (relro is the
# linker's default on Debian).
foreach(program quellnode-tools quellnode-sim quellnode-cli)
    target_link_options(${program} PRIVATE LINKER:-z,now)
endforeach()

# Debian package of the tool and the simulator, built from an install tree:
#   cmake --build build && cd build && cpack -G DEB
# gives quellnode-tools_<version>_<arch>.deb. The library dependencies are found by
# dpkg-shlibdeps (from dpkg-dev) in the installed binaries.
set(CPACK_PACKAGE_NAME quellnode-tools)
set(CPACK_PACKAGE_VENDOR "Quellnode")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Configuration and service tool for the Quellnode GSM I/O controller")
# The long description, as dpkg shows it: lines of up to 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "QuellnodeTools configures and services a Quellnode, a GSM-connected\n"
    "input/output controller, over one serial line: outputs, notification texts,\n"
    "phone numbers, GPRS and HTTP settings, and a console for the controller's\n"
    "text commands. quellnode-cli reads, saves, compares and applies profiles on\n"
    "many controllers at once from the command line. The package also holds\n"
    "quellnode-sim, a controller simulator on a pseudo-terminal for trying the\n"
    "tool without the hardware.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${CPACK_PACKAGE_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QuellnodeTools developers <quellnode-tools@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${debian_revision})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quellnode-tools.example.org")
# The control files as Debian's own packages have them, whatever the builder's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, so dpkg-shlibdeps cannot see them: without one
# the window cannot open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own dialog buttons in Polish.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

include(CPack)

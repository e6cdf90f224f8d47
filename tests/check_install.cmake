cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and checks that the programs, their manual pages,
# the desktop entry, the icons, the home position file, the AppStream metadata, the
# copyright and the changelog land where a Linux desktop looks for them, and that the
# desktop entry is valid.
set(prefix "${BUILD}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()
set(expected bin/modeler bin/pencil-render bin/zul-trace share/man/man1/modeler.1.gz
    share/man/man1/pencil-render.1.gz share/man/man1/zul-trace.1.gz
    share/applications/zarvek-modeler.desktop share/zarvek-modeler/home.pos
    share/zarvek-modeler/player.html
    share/metainfo/zarvek-modeler.metainfo.xml share/doc/zarvek-modeler/copyright
    share/doc/zarvek-modeler/changelog.gz ${LIBDIR}/zarvek-modeler/pencil-render-video.so
    ${LIBDIR}/zarvek-modeler/pencil-render-printable.so)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/zarvek-modeler.png)
endforeach()
foreach(installed ${expected})
    if(NOT EXISTS "${prefix}/${installed}")
        message(FATAL_ERROR "missing after install: ${installed}")
    endif()
endforeach()
foreach(program modeler pencil-render zul-trace)
    execute_process(COMMAND test -x "${prefix}/bin/${program}" RESULT_VARIABLE executable)
    if(NOT executable EQUAL 0)
        message(FATAL_ERROR "bin/${program} is not executable")
    endif()
endforeach()
# The installed pencil-render finds its video module where it was installed.
set(video "${prefix}/check.gif")
execute_process(COMMAND "${prefix}/bin/pencil-render" --sweep-animation1 0:1 --frames 2
                        --size 16x16 --jobs 1 -o "${video}"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(EXISTS "${video}")
    file(READ "${video}" start LIMIT 6)
endif()
if(NOT result EQUAL 0 OR NOT start STREQUAL "GIF89a")
    message(FATAL_ERROR "the installed pencil-render made no GIF (${result}): ${errors}")
endif()
file(REMOVE "${video}")
# And its printable module: an STL of one solid.
set(solid "${prefix}/check.stl")
execute_process(COMMAND "${prefix}/bin/pencil-render" --mesh "${solid}" --printable
                        --mesh-scale 2
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT EXISTS "${solid}")
    message(FATAL_ERROR "the installed pencil-render made no printable STL (${result}): ${errors}")
endif()
file(REMOVE "${solid}")
# Each manual page reads as man shows it, its sections in order.
foreach(page "pencil-render:NAME;SYNOPSIS;DESCRIPTION;OPTIONS;SEQUENCES;VIDEOS;ANIMATED MESHES;EXIT STATUS;EXAMPLES;SEE ALSO"
             "zul-trace:NAME;SYNOPSIS;DESCRIPTION;OPTIONS;THE FORMAT;EXIT STATUS;EXAMPLES;SEE ALSO"
             "modeler:NAME;SYNOPSIS;DESCRIPTION;FILES;SEE ALSO")
    string(REGEX REPLACE ":.*" "" program "${page}")
    string(REGEX REPLACE "^[^:]*:" "" wanted "${page}")
    execute_process(COMMAND man -l "${prefix}/share/man/man1/${program}.1.gz"
                    RESULT_VARIABLE shown OUTPUT_VARIABLE text ERROR_VARIABLE said)
    string(REGEX MATCHALL "\n(NAME|SYNOPSIS|DESCRIPTION|OPTIONS|SEQUENCES|VIDEOS|ANIMATED MESHES|THE FORMAT|EXIT STATUS|EXAMPLES|FILES|SEE ALSO)\n"
           sections "${text}")
    string(REPLACE "\n" "" sections "${sections}")
    if(NOT shown EQUAL 0 OR NOT sections STREQUAL wanted)
        message(FATAL_ERROR "man ${program} shows sections ${sections}: ${said}")
    endif()
    if(program STREQUAL "pencil-render" AND NOT text MATCHES "parallel --sshloginfile hosts")
        message(FATAL_ERROR "man pencil-render lacks the example of GNU parallel")
    endif()
    # The modeler's page holds the controls' table, as tbl lays it out, to its last row.
    if(program STREQUAL "modeler" AND NOT text MATCHES
       "
 +0 +X Position +-5 to 5 +0
.*
 +30 +Animation1 +0 to 90 +0.4
")
        message(FATAL_ERROR "man modeler lacks the table of the controls:
${text}")
    endif()
    # Real roff, which mandoc finds nothing to say of, and which reads on a terminal of 80
    # columns with no line past it, under the header of every user command's page.
    set(source "${BUILD}/${program}.1")
    if(program STREQUAL "modeler")
        set(source "${BUILD}/package/modeler.1")
    endif()
    execute_process(COMMAND mandoc -T lint -W warning "${source}"
                    RESULT_VARIABLE linted OUTPUT_VARIABLE lint ERROR_VARIABLE lint)
    if(NOT linted EQUAL 0)
        message(FATAL_ERROR "mandoc finds fault with ${program}.1: ${lint}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 man -l "${source}"
                    OUTPUT_VARIABLE shown80)
    # Semicolons, brackets and backslashes would split the list of lines, or keep it whole.
    string(REGEX REPLACE "[][;]" "," rows "${shown80}")
    string(REPLACE "\\" "/" rows "${rows}")
    string(REPLACE "\n" ";" rows "${rows}")
    foreach(row IN LISTS rows)
        string(LENGTH "${row}" width)
        if(width GREATER 80)
            message(FATAL_ERROR "man ${program} at 80 columns has a line of ${width}: ${row}")
        endif()
    endforeach()
    string(TOUPPER "${program}" title)
    if(NOT shown80 MATCHES "^${title}\\(1\\) +User Commands +${title}\\(1\\)\n"
       OR NOT shown80 MATCHES "\nZarvek Modeler ${VERSION} +${DATE} +${title}\\(1\\)\n")
        message(FATAL_ERROR "man ${program}'s header or footer is not the project's: ${shown80}")
    endif()
endforeach()
file(STRINGS "${prefix}/share/applications/zarvek-modeler.desktop" entry)
foreach(line "Exec=modeler" "Icon=zarvek-modeler" "Type=Application"
             "StartupWMClass=zarvek-modeler")
    if(NOT "${line}" IN_LIST entry)
        message(FATAL_ERROR "the desktop entry lacks ${line}")
    endif()
endforeach()
execute_process(COMMAND desktop-file-validate
                        "${prefix}/share/applications/zarvek-modeler.desktop"
                RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${said}")
endif()

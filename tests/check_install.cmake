cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and checks that the program, its desktop entry
# and its icon land where a Linux desktop looks for them.
set(prefix "${BUILD}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()
foreach(installed bin/modeler share/applications/zarvek-modeler.desktop
                  share/icons/hicolor/64x64/apps/zarvek-modeler.png
                  share/zarvek-modeler/home.pos)
    if(NOT EXISTS "${prefix}/${installed}")
        message(FATAL_ERROR "missing after install: ${installed}")
    endif()
endforeach()
execute_process(COMMAND test -x "${prefix}/bin/modeler" RESULT_VARIABLE executable)
if(NOT executable EQUAL 0)
    message(FATAL_ERROR "bin/modeler is not executable")
endif()
file(STRINGS "${prefix}/share/applications/zarvek-modeler.desktop" entry)
foreach(line "Exec=modeler" "Icon=zarvek-modeler" "Type=Application")
    if(NOT "${line}" IN_LIST entry)
        message(FATAL_ERROR "the desktop entry lacks ${line}")
    endif()
endforeach()

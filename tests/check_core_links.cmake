cmake_minimum_required(VERSION 3.25)
# Fails when any of BINARIES (a list) links FLTK, GL or GLU: what is built on the core alone
# must run without a window system.
foreach(binary ${BINARIES})
    execute_process(COMMAND ldd "${binary}" OUTPUT_VARIABLE linked RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "ldd ${binary} failed")
    endif()
    string(REGEX MATCHALL "lib(fltk[^ ]*|GL|GLU|GLX|OpenGL)\\.so[^ ]*" toolkit "${linked}")
    if(toolkit)
        message(FATAL_ERROR "${binary} links ${toolkit}")
    endif()
endforeach()

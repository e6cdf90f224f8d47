# Compiles every header of the project on its own, from a source that includes only it, so
# that a header that leans on includes made before it fails the build at once. Each source
# then checks that the header pulled in no platform it has no business with: EGL only in
# pencil-render's source, Embree only in the header of Embree's rays, FLTK and GL only in
# the window layer's headers and the tests' GL helpers.
file(GLOB_RECURSE project_headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/cli/*.h ${PROJECT_SOURCE_DIR}/drawing/*.h
    ${PROJECT_SOURCE_DIR}/files/*.h ${PROJECT_SOURCE_DIR}/model/*.h
    ${PROJECT_SOURCE_DIR}/shell/*.h ${PROJECT_SOURCE_DIR}/viewing/*.h
    ${PROJECT_SOURCE_DIR}/pencil_render/*.h ${PROJECT_SOURCE_DIR}/zul_trace/*.h
    ${PROJECT_SOURCE_DIR}/tests/*.h)
set(embree_headers zul_trace/embree_rays.h)
set(window_headers shell/menu_commands.h viewing/modeler_view.h model/pencil_view.h)
set(gl_headers tests/gl_context.h tests/figure_fixture.h)

set(check_sources "")
foreach(header ${project_headers})
    set(forbidden EGL_VERSION_1_0)
    if(NOT header IN_LIST embree_headers)
        list(APPEND forbidden RTC_VERSION_MAJOR)
    endif()
    if(NOT header IN_LIST window_headers AND NOT header IN_LIST gl_headers)
        list(APPEND forbidden GL_VERSION_1_1)
    endif()
    if(NOT header IN_LIST window_headers AND NOT header MATCHES "^tests/")
        list(APPEND forbidden FL_MAJOR_VERSION)
    endif()
    set(text "#include \"${header}\"\n")
    foreach(macro ${forbidden})
        string(APPEND text "#ifdef ${macro}\n#error \"${header} pulls in what defines ${macro}\"\n#endif\n")
    endforeach()
    string(REPLACE "/" "_" name ${header})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/header_check/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "${text}")
    list(APPEND check_sources ${source})
endforeach()
add_library(header_check OBJECT ${check_sources})
target_link_libraries(header_check PRIVATE pencil_figure zul_trace_render cli_pictures
    GTest::gtest)
# What the tests' headers are given by the build.
target_compile_definitions(header_check PRIVATE GOLDEN_FOLDER="${PROJECT_SOURCE_DIR}/tests/golden")

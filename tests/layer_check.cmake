# Fails the build when a file includes a header of a layer it does not stand on, as
# docs/architecture.md draws the layers: each library's sources, and each header of its own,
# include only headers of that library and of the libraries it links, and the modeler's own
# folders include nothing of the programs beside it. A header is its library's where the
# source of the same name is one of the library's; a header with no source (constants, small
# inline helpers) belongs to no layer and may be included anywhere the header check lets it,
# and so does a program's or a loaded module's (the module's is the interface its loader is
# built against).
#
# Run in two steps: at configure time (no SCRIPT_MODE) it writes what each library stands
# on; at build time, as a script, it reads every file and checks its includes.
set(modeler_folders shell viewing drawing files model)
set(program_folders cli pencil_render zul_trace)

cmake_policy(SET CMP0057 NEW)

if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(layered_targets modeler_core cli_support cli_pictures cli_meshes pencil-render-video
        pencil-render-printable
        modeler_drawing modeler_shell pencil_figure modeler pencil_render_parts
        pencil_render_meshes pencil_render_frames pencil-render zul_trace_scene
        zul_trace_options zul_trace_render zul-trace)

    # The project's libraries that target links, itself among them, however deep.
    function(stands_on target result)
        set(found ${target})
        set(queue ${target})
        while(queue)
            list(POP_FRONT queue next)
            get_target_property(links ${next} LINK_LIBRARIES)
            foreach(link ${links})
                if(link IN_LIST layered_targets AND NOT link IN_LIST found)
                    list(APPEND found ${link})
                    list(APPEND queue ${link})
                endif()
            endforeach()
        endwhile()
        set(${result} ${found} PARENT_SCOPE)
    endfunction()

    set(data "")
    set(owning_targets "")
    foreach(target ${layered_targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            list(APPEND owning_targets ${target})
        endif()
        stands_on(${target} below)
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(FILTER sources EXCLUDE REGEX "^/")
        string(APPEND data "set(sources_${target} \"${sources}\")\n")
        string(APPEND data "set(below_${target} \"${below}\")\n")
    endforeach()
    string(APPEND data "set(layered_targets \"${layered_targets}\")\n")
    string(APPEND data "set(owning_targets \"${owning_targets}\")\n")
    file(WRITE ${CMAKE_BINARY_DIR}/layer_check_data.cmake "${data}")
    add_custom_target(layer_check ALL
        COMMAND ${CMAKE_COMMAND} -DDATA=${CMAKE_BINARY_DIR}/layer_check_data.cmake
                -DSOURCE=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
        COMMENT "Checking that each layer includes only the layers below it")
    return()
endif()

include(${DATA})
# The library each header is, by its source.
foreach(target ${owning_targets})
    foreach(source ${sources_${target}})
        string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
        if(EXISTS ${SOURCE}/${header})
            set("owner_${header}" ${target})
        endif()
    endforeach()
endforeach()

set(faults "")
foreach(target ${layered_targets})
    set(files "")
    foreach(source ${sources_${target}})
        string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
        list(APPEND files ${source})
        if(DEFINED "owner_${header}")
            list(APPEND files ${header})
        endif()
    endforeach()
    foreach(file ${files})
        string(REGEX MATCH "^[^/]+" folder ${file})
        file(STRINGS ${SOURCE}/${file} lines REGEX "^#include \"")
        foreach(line ${lines})
            string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
            string(REGEX MATCH "^[^/]+" includedFolder ${included})
            if(folder IN_LIST modeler_folders AND includedFolder IN_LIST program_folders)
                string(APPEND faults "  ${file} includes ${included}: the modeler's folders "
                    "stand on nothing of the programs beside it\n")
            endif()
            set(owner "${owner_${included}}")
            if(owner AND NOT owner IN_LIST below_${target})
                string(APPEND faults "  ${file} (${target}) includes ${included}, which is "
                    "${owner}'s: ${target} does not stand on it\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "Includes across the layers:\n${faults}")
endif()

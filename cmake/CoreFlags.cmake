# Flags every target of the mastering core carries. The core's results must be the same bits on
# every machine and at every optimisation level: no contraction into fused multiply-adds, no
# fast-math reassociation, and the plain x86-64 baseline (SSE2 doubles) instead of -march=native.
add_library(brimvale_core_flags INTERFACE)
target_compile_options(brimvale_core_flags INTERFACE
    -ffp-contract=off
    -fno-fast-math
    -Wall -Wextra)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    target_compile_options(brimvale_core_flags INTERFACE -msse2 -mfpmath=sse)
endif()
# JUCE's listener list parks its loop's iterator where a listener removed during the call can
# reach it, and takes it out again before returning; GCC 12 reports that as a dangling pointer at
# every call of a listener list.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(brimvale_core_flags INTERFACE -Wno-dangling-pointer)
endif()

# Gives the target of this folder its own headers and no others: every .h of the folder and of
# its plain sub-folders, leaving out those of a sub-folder that cmake/layers.txt lists as a folder
# of its own (it sits above this one). They are linked at their root-relative paths into
# build/headers/<target> ("build/headers/core_measure/core/measure/TruePeakMeter.h"), which stands
# in for the repository root on the target's include path: public for a library, so that what
# links it sees its headers, private for a program. A target thus reaches its own headers and
# those of the libraries it links, directly or not, and an include of any other header of the
# tree fails to compile. The links follow the headers at every configure, and a header added or
# removed makes the build configure again.
function(brimvale_own_headers target)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    brimvale_layers(layer_folders)
    set(upper "")
    foreach(layer_folder IN LISTS layer_folders)
        string(FIND "${layer_folder}" "${folder}/" at)
        if(at EQUAL 0)
            list(APPEND upper "${layer_folder}/")
        endif()
    endforeach()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(own "")
    foreach(header IN LISTS headers)
        set(mine TRUE)
        foreach(prefix IN LISTS upper)
            string(FIND "${header}" "${prefix}" at)
            if(at EQUAL 0)
                set(mine FALSE)
            endif()
        endforeach()
        if(mine)
            list(APPEND own ${header})
        endif()
    endforeach()

    set(linked ${PROJECT_BINARY_DIR}/headers/${target})
    file(MAKE_DIRECTORY ${linked})
    file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE ${linked} ${linked}/*)
    foreach(header IN LISTS present)
        if(NOT header IN_LIST own)
            file(REMOVE ${linked}/${header})
        endif()
    endforeach()
    foreach(header IN LISTS own)
        set(link ${linked}/${header})
        if(IS_SYMLINK ${link})
            file(READ_SYMLINK ${link} points)
            if(points STREQUAL "${PROJECT_SOURCE_DIR}/${header}")
                continue()
            endif()
        endif()
        get_filename_component(parent ${link} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(REMOVE ${link})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${link} SYMBOLIC)
    endforeach()

    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_include_directories(${target} PRIVATE ${linked})
    else()
        target_include_directories(${target} PUBLIC ${linked})
    endif()
endfunction()

# Records a target as the one of its folder, for the link graph that the layer test reads, and
# gives it its folder's headers.
function(brimvale_layer_target name)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY BRIMVALE_LAYER_TARGETS ${name})
    set_target_properties(${name} PROPERTIES BRIMVALE_FOLDER ${folder})
    brimvale_own_headers(${name})
endfunction()

# The static library of one folder of cmake/layers.txt, in the core or above it: its sources, the
# core's flags (which every library carries, so that what it compiles of the core's headers keeps
# the core's numbers), and its folder's headers. Every include names its folder from the root
# ("core/measure/TruePeakMeter.h"), and reaches only the headers of this folder and of the
# libraries in DEPENDS (and theirs).
function(brimvale_folder_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC brimvale_core_flags ${ARG_DEPENDS})
    brimvale_layer_target(${name})
endfunction()

# The recorded targets (in `recorded`) that `target` links, as the link graph counts them: every
# target named in its link libraries and link options, plain, inside a generator expression
# ($<BUILD_INTERFACE:...>, $<TARGET_FILE:...>) or as its archive's file name, for itself and for
# those that link it (INTERFACE); through a target that is not recorded (an alias, an interface
# library, a helper library) on to what that one links, so that no wrapper hides a link.
function(brimvale_linked_layers target recorded out)
    set(found "")
    set(visited ${target})
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        set(entries "")
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES LINK_OPTIONS INTERFACE_LINK_OPTIONS STATIC_LIBRARY_OPTIONS)
            get_target_property(values ${current} ${property})
            if(values)
                list(APPEND entries ${values})
            endif()
        endforeach()
        foreach(entry IN LISTS entries)
            # Names with their namespace ("app::top"), and again split at every colon, which a
            # generator expression puts between its keyword and the target it names.
            string(REGEX MATCHALL "[A-Za-z0-9_.+:-]+" names "${entry}")
            string(REGEX MATCHALL "[A-Za-z0-9_.+-]+" parts "${entry}")
            foreach(name IN LISTS names parts)
                if(name MATCHES "^lib(.+)\\.a$")
                    if(TARGET ${CMAKE_MATCH_1})
                        set(name ${CMAKE_MATCH_1})
                    endif()
                endif()
                if(NOT TARGET ${name})
                    continue()
                endif()
                get_target_property(aliased ${name} ALIASED_TARGET)
                if(aliased)
                    set(name ${aliased})
                endif()
                if(name IN_LIST visited)
                    continue()
                endif()
                list(APPEND visited ${name})
                if(name IN_LIST recorded)
                    list(APPEND found ${name})
                else()
                    list(APPEND queue ${name})
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Writes the folder-to-folder link graph of the recorded targets: one line per folder, the
# folders of the recorded targets it links (brimvale_linked_layers). Called once every folder has
# been added.
function(brimvale_write_layer_links file)
    get_property(targets GLOBAL PROPERTY BRIMVALE_LAYER_TARGETS)
    set(text "")
    foreach(target IN LISTS targets)
        get_target_property(folder ${target} BRIMVALE_FOLDER)
        brimvale_linked_layers(${target} "${targets}" links)
        set(line "${folder}:")
        foreach(link IN LISTS links)
            get_target_property(linked ${link} BRIMVALE_FOLDER)
            string(APPEND line " ${linked}")
        endforeach()
        string(APPEND text "${line}\n")
    endforeach()
    file(WRITE ${file} "${text}")
endfunction()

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

# Records a target as the one of its folder, for the link graph that the layer test reads.
function(brimvale_layer_target name)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY BRIMVALE_LAYER_TARGETS ${name})
    set_target_properties(${name} PROPERTIES BRIMVALE_FOLDER ${folder})
endfunction()

# A static library of one folder: its sources, the core flags, and the repository root as the one
# include directory, so every include names its folder ("core/measure/TruePeakMeter.h").
function(brimvale_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC brimvale_core_flags ${ARG_DEPENDS})
    brimvale_layer_target(${name})
endfunction()

# Writes the folder-to-folder link graph of the recorded targets: one line per folder, its
# direct links to other recorded targets. Called once every folder has been added.
function(brimvale_write_layer_links file)
    get_property(targets GLOBAL PROPERTY BRIMVALE_LAYER_TARGETS)
    set(text "")
    foreach(target IN LISTS targets)
        get_target_property(folder ${target} BRIMVALE_FOLDER)
        get_target_property(links ${target} LINK_LIBRARIES)
        set(line "${folder}:")
        foreach(link IN LISTS links)
            if(TARGET ${link} AND link IN_LIST targets)
                get_target_property(linked ${link} BRIMVALE_FOLDER)
                string(APPEND line " ${linked}")
            endif()
        endforeach()
        string(APPEND text "${line}\n")
    endforeach()
    file(WRITE ${file} "${text}")
endfunction()

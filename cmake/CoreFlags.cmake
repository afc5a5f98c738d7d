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

# A static library of one subsystem folder: sources, public headers in the folder itself, and the
# core flags.
function(brimvale_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC brimvale_core_flags ${ARG_DEPENDS})
endfunction()

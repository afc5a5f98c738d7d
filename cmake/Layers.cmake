# The folders of cmake/layers.txt, bottom up, without comments and blank lines.
function(brimvale_layers out)
    # A folder added to or moved in the list must reach an existing build folder too.
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/layers.txt)
    file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/layers.txt lines)
    set(folders "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "#.*" "" line "${line}")
        string(STRIP "${line}" line)
        if(line)
            list(APPEND folders ${line})
        endif()
    endforeach()
    set(${out} ${folders} PARENT_SCOPE)
endfunction()

# Adds the folders in their declared order, so a folder's targets exist before those above it;
# with UNTIL, stops after that folder.
macro(brimvale_add_layers)
    cmake_parse_arguments(LAYERS "" "UNTIL" "" ${ARGN})
    brimvale_layers(layer_folders)
    foreach(layer_folder IN LISTS layer_folders)
        add_subdirectory(${layer_folder})
        if(LAYERS_UNTIL AND layer_folder STREQUAL LAYERS_UNTIL)
            break()
        endif()
    endforeach()
endmacro()

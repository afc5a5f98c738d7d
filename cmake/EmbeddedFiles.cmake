# Files are compiled into the programs as byte arrays: `brimvale_embed_file` turns a file into a
# generated C++ source, added to `target`, that defines
#     const unsigned char <namespace>::<symbol>[];   // the file's bytes, then one zero byte
#     const std::size_t <namespace>::<symbol>Size;   // the file's length, without that zero
# The zero keeps the array legal for an empty file; the bytes are the file's exactly (no line-end
# conversion), and the source is written again whenever the file changes.
set(BRIMVALE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(brimvale_embed_file target file namespace symbol)
    get_filename_component(file ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME_WE)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${name}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DEMBED_INPUT=${file} -DOUTPUT=${output} -DNAMESPACE=${namespace}
                -DSYMBOL=${symbol} -P ${BRIMVALE_EMBED_SCRIPT}
        DEPENDS ${file} ${BRIMVALE_EMBED_SCRIPT}
        COMMENT "Embedding ${name}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()

# A word table (UTF-8 text) is embedded the same way; the words catalogue reads it from the array.
function(brimvale_word_table target table namespace symbol)
    brimvale_embed_file(${target} ${table} ${namespace} ${symbol})
endfunction()

# Run as a script (cmake -P) by the command above: writes OUTPUT from EMBED_INPUT.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED EMBED_INPUT)
    file(READ ${EMBED_INPUT} hex HEX)
    file(SIZE ${EMBED_INPUT} size)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Thirty-two bytes a line keeps the generated source readable in an editor.
    string(REPEAT "0x[0-9a-f][0-9a-f]," 32 line)
    string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
    file(WRITE ${OUTPUT}.new
        "// Generated from ${EMBED_INPUT} at build time; do not edit.\n"
        "#include <cstddef>\n\n"
        "namespace ${NAMESPACE}\n{\n"
        "extern const unsigned char ${SYMBOL}[];\n"
        "extern const std::size_t ${SYMBOL}Size;\n\n"
        "const unsigned char ${SYMBOL}[] = {\n    ${bytes}0x00 };\n"
        "const std::size_t ${SYMBOL}Size = ${size};\n"
        "} // namespace ${NAMESPACE}\n")
    file(RENAME ${OUTPUT}.new ${OUTPUT})
endif()

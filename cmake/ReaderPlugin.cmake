include_guard(GLOBAL)

# simimport_add_reader_plugin(NAME name SOURCES ... [LIBS ...] [DATA dir])
# A results reader plugin: a MODULE library lib<name>.so in the program's
# plugin folder, linked with the readers' common core. DATA is a folder of
# the reader's data files (units, properties, schema), copied at build time
# to <share>/readers/<name>/, where relative settings values find them.
function(simimport_add_reader_plugin)
    cmake_parse_arguments(P "" "NAME;DATA" "SOURCES;LIBS" ${ARGN})
    simimport_no_unparsed_arguments(simimport_add_reader_plugin ${P_UNPARSED_ARGUMENTS})
    simimport_require_sources("reader plugin ${P_NAME}" "${P_SOURCES}")
    simimport_require_source_files("simimport_add_reader_plugin(${P_NAME})" "${P_SOURCES}")
    if(P_DATA)
        simimport_require_file(${P_DATA})
    endif()
    add_library(${P_NAME} MODULE ${P_SOURCES})
    target_link_libraries(${P_NAME} PRIVATE simreaders_common ${P_LIBS})
    set_target_properties(${P_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${SIMIMPORT_PLUGIN_DIR})
    simimport_warnings(${P_NAME})
    if(P_DATA)
        file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${P_DATA}/*)
        set(outputs)
        foreach(file ${data_files})
            file(RELATIVE_PATH rel ${P_DATA} ${file})
            set(out ${SIMIMPORT_SHARE_DIR}/readers/${P_NAME}/${rel})
            add_custom_command(OUTPUT ${out}
                COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${out}
                DEPENDS ${file} VERBATIM)
            list(APPEND outputs ${out})
        endforeach()
        add_custom_target(${P_NAME}_data ALL DEPENDS ${outputs})
        add_dependencies(${P_NAME} ${P_NAME}_data)
    endif()
endfunction()

# Adds every immediate sub-folder of the current source folder that has a
# CMakeLists.txt, so that new pieces join the build without editing a list.
# A sub-folder that holds sources but no CMakeLists.txt stops the configure,
# unless it is one of the folders named after BUILT_BY_PARENT (the caller
# builds those itself).
macro(simimport_add_subdirs)
    cmake_parse_arguments(_sub "" "" "BUILT_BY_PARENT" ${ARGN})
    simimport_no_unparsed_arguments(simimport_add_subdirs ${_sub_UNPARSED_ARGUMENTS})
    file(GLOB _subdirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _subdirs)
    foreach(_dir ${_subdirs})
        get_filename_component(_name ${_dir} NAME)
        if(NOT IS_DIRECTORY ${_dir})
            continue()
        endif()
        if(EXISTS ${_dir}/CMakeLists.txt)
            add_subdirectory(${_dir})
        elseif(NOT _name IN_LIST _sub_BUILT_BY_PARENT)
            file(GLOB_RECURSE _sources ${_dir}/*.cpp ${_dir}/*.c)
            if(_sources)
                message(FATAL_ERROR "${_dir} holds sources but no CMakeLists.txt")
            endif()
        endif()
    endforeach()
endmacro()

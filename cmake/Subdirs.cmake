# Adds every immediate sub-folder of the current source folder that has a
# CMakeLists.txt, so that new pieces join the build without editing a list.
macro(simimport_add_subdirs)
    file(GLOB _subdirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _subdirs)
    foreach(_dir ${_subdirs})
        if(IS_DIRECTORY ${_dir} AND EXISTS ${_dir}/CMakeLists.txt)
            add_subdirectory(${_dir})
        endif()
    endforeach()
endmacro()

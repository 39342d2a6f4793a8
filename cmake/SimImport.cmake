# Shared build settings and the one helper that adds a test.

set(SIMIMPORT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports std::optional<QString> copies as uninitialised (a known false alarm).
    list(APPEND SIMIMPORT_WARNINGS -Wno-maybe-uninitialized)
endif()

function(simimport_warnings target)
    target_compile_options(${target} PRIVATE ${SIMIMPORT_WARNINGS})
endfunction()

# A folder that is meant to build must not lose a binary or its tests to a
# missing file: these stop the configure and say what is missing.
function(simimport_require_file path)
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "${path} is missing; the build needs it")
    endif()
endfunction()

function(simimport_require_sources what sources)
    if(NOT sources)
        message(FATAL_ERROR "${what} holds no source files; the build needs them")
    endif()
endfunction()

function(simimport_no_unparsed_arguments helper)
    if(ARGN)
        message(FATAL_ERROR "${helper}: unknown arguments: ${ARGN}")
    endif()
endfunction()

# Every source must exist: a misspelt keyword after SOURCES (LIB for LIBS)
# would otherwise be taken for a source.
function(simimport_require_source_files helper sources)
    foreach(source ${sources})
        if(IS_ABSOLUTE ${source})
            set(path ${source})
        else()
            set(path ${CMAKE_CURRENT_SOURCE_DIR}/${source})
        endif()
        if(NOT EXISTS ${path} AND NOT source MATCHES "^\\$<")
            message(FATAL_ERROR "${helper}: ${source} is no file (a misspelt keyword?)")
        endif()
    endforeach()
endfunction()

# simimport_add_test(NAME name SOURCES ... [LIBS ...] [DATA dir])
# One GoogleTest executable whose tests ctest lists one by one; runs on the
# offscreen platform with settings layers of its own, and can read DATA
# through the SIMIMPORT_TEST_DATA environment variable.
function(simimport_add_test)
    cmake_parse_arguments(T "" "NAME;DATA" "SOURCES;LIBS" ${ARGN})
    simimport_no_unparsed_arguments(simimport_add_test ${T_UNPARSED_ARGUMENTS})
    if(NOT T_NAME)
        message(FATAL_ERROR "simimport_add_test: NAME is missing")
    endif()
    simimport_require_sources("test ${T_NAME}" "${T_SOURCES}")
    simimport_require_source_files("simimport_add_test(${T_NAME})" "${T_SOURCES}")
    if(T_DATA)
        simimport_require_file(${T_DATA})
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    simimport_warnings(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE testsupport ${T_LIBS})
    # Qt's window system wants a private runtime folder; tests bring their own.
    set(runtime ${CMAKE_BINARY_DIR}/test-home/runtime)
    file(MAKE_DIRECTORY ${runtime})
    file(CHMOD ${runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(env "QT_QPA_PLATFORM=offscreen"
            "XDG_RUNTIME_DIR=${runtime}"
            "QUILLON_USER_SETTINGS=${CMAKE_BINARY_DIR}/test-home/${T_NAME}/user.ini"
            "QUILLON_MACHINE_SETTINGS=${CMAKE_BINARY_DIR}/test-home/${T_NAME}/machine.ini"
            "SIMIMPORT_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
            "SIMIMPORT_BINARY_DIR=${CMAKE_BINARY_DIR}")
    if(T_DATA)
        list(APPEND env "SIMIMPORT_TEST_DATA=${T_DATA}")
    endif()
    # gtest_discover_tests flattens a list-valued ENVIRONMENT property into
    # separate arguments, so the variables are set by a launcher instead.
    set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${env})
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 600)
endfunction()

# A test executable of every .cpp in the calling folder that tests the
# program's own code, with libquillon. Extra arguments are more LIBS.
function(simimport_add_program_test name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    simimport_require_sources(${CMAKE_CURRENT_SOURCE_DIR} "${sources}")
    simimport_add_test(NAME ${name} SOURCES ${sources} LIBS simprogram quillon_suite quillon ${ARGN})
endfunction()

include_guard(GLOBAL)

# simimport_add_fuzzer(NAME fuzz_x SOURCES ... [LIBS ...])
# A libFuzzer target, built only with -DSIMIMPORT_FUZZ=ON and clang
# (tools/fuzz/run configures such a build and runs every fuzz_* target).
function(simimport_add_fuzzer)
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
    simimport_no_unparsed_arguments(simimport_add_fuzzer ${F_UNPARSED_ARGUMENTS})
    if(NOT SIMIMPORT_FUZZ)
        return()
    endif()
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "SIMIMPORT_FUZZ needs clang (CXX=clang++)")
    endif()
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
endfunction()

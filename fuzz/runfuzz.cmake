# Builds fuzz/project with clang and runs the fuzzer for SECONDS seconds.
# Inputs: SOURCE_DIR, WORK_DIR, Qt6_DIR, GENERATOR, MAKE_PROGRAM, SECONDS.

find_program(CLANGXX NAMES clang++ clang++-14)
if(NOT CLANGXX)
    message(FATAL_ERROR "clang++ not found. The fuzz test needs clang with libFuzzer: "
                        "apt-get install clang libclang-rt-14-dev")
endif()

set(build ${WORK_DIR}/build)
set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR}/fuzz/project -B ${build}
    -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DQt6_DIR=${Qt6_DIR} -DQUELLNODE_SOURCE_DIR=${SOURCE_DIR})
if(GENERATOR)
    list(APPEND configure -G ${GENERATOR})
endif()
if(MAKE_PROGRAM)
    list(APPEND configure -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
execute_process(COMMAND ${configure} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the fuzz target with ${CLANGXX} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} -j2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the fuzz target failed")
endif()

# New inputs go to the work corpus; the seeds in the source tree are only read.
file(MAKE_DIRECTORY ${WORK_DIR}/corpus)
set(ENV{ASAN_OPTIONS} "abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")
execute_process(
    COMMAND ${build}/fuzz_replyscanner
        -max_total_time=${SECONDS} -max_len=65536 -timeout=10 -rss_limit_mb=2048
        -print_final_stats=1
        -dict=${SOURCE_DIR}/fuzz/replies.dict
        -artifact_prefix=${WORK_DIR}/
        ${WORK_DIR}/corpus ${SOURCE_DIR}/fuzz/corpus
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the fuzzer found a failing input (exit ${rc}); it is saved in ${WORK_DIR}")
endif()

# SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs one fuzzer for SECONDS seconds on its seeds, or RUNS executions when RUNS is given.
# Inputs: FUZZER (the built target), SEEDS (the seed corpus, only read), DICTIONARY (may be
# empty), WORK_DIR (new inputs and any failing one), SECONDS or RUNS.
#
# A failing input is run once more with full allocation and free stacks, exactly unwound, so
# that the report names the callers (the fuzzing runs record no allocation stacks; see
# fuzz/asanoptions.cpp).

if(NOT EXISTS ${FUZZER})
    message(FATAL_ERROR "${FUZZER} is not built: fuzz_build failed or did not run")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/corpus)
file(GLOB stale ${WORK_DIR}/crash-* ${WORK_DIR}/leak-* ${WORK_DIR}/timeout-* ${WORK_DIR}/oom-*)
if(stale)
    file(REMOVE ${stale})
endif()

# Catching a use of a function's stack frame after it returned costs about 12 % of the speed and
# is kept: the parsers hand out views, and a view of a local that has gone is a fault to find.
set(ENV{ASAN_OPTIONS} "abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")
set(arguments -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix=${WORK_DIR}/)
if(RUNS)
    list(APPEND arguments -runs=${RUNS})
else()
    list(APPEND arguments -max_total_time=${SECONDS})
endif()
if(DICTIONARY)
    list(APPEND arguments -dict=${DICTIONARY})
endif()
execute_process(COMMAND ${FUZZER} ${arguments} ${WORK_DIR}/corpus ${SEEDS} RESULT_VARIABLE rc)
if(rc EQUAL 0)
    return()
endif()

file(GLOB found ${WORK_DIR}/crash-* ${WORK_DIR}/leak-* ${WORK_DIR}/timeout-* ${WORK_DIR}/oom-*)
if(found)
    list(GET found 0 input)
    message(STATUS "The failing input once more, with full allocation stacks:")
    set(ENV{ASAN_OPTIONS}
        "malloc_context_size=30:fast_unwind_on_malloc=0:detect_stack_use_after_return=1")
    execute_process(COMMAND ${FUZZER} ${input})
    message(FATAL_ERROR "the fuzzer found a failing input (exit ${rc}); it is saved as ${input}")
endif()
message(FATAL_ERROR "the fuzzer failed (exit ${rc}) without a failing input")

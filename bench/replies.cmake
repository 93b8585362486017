# bench_scanner: per-change cost of the reply scanner for 1, 10 and 100 MB consoles, next to
# the copy-and-reverse scanner it replaces. Run: build/bench/bench_scanner
add_executable(bench_scanner
    ${CMAKE_CURRENT_LIST_DIR}/replies/scannerbench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/replies/scannerbaseline.h)
target_link_libraries(bench_scanner PRIVATE quellnode_replies)

# bench_console: ingest rate, per-chunk cost, memory and repaint time of the console view for
# CR LF lines, CR-only lines and text without line breaks, next to a plain QPlainTextEdit.
# Run: build/bench/bench_console [--size MB] [--baseline-size MB] [--shapes crlf,cr,words,solid]
add_executable(bench_console ${CMAKE_CURRENT_LIST_DIR}/bench_console.cpp)
target_link_libraries(bench_console PRIVATE quellnode_console)

# bench_receive: the same figures on the real receive path: the main window (TFormProgram)
# reading a pseudo-terminal through its serial link into the buffer, scanner and view, for
# 10 MB to 1 GB consoles, each figure also as a ratio against a QPlainTextEdit console fed
# through the same line. Every run is a child process of its own.
# Run: build/bench/bench_receive [--sizes 10,100,1000] [--shapes crlf,cr,words,solid]
#      [--baseline-lines MB] [--baseline-nobreak MB] [--floor-size MB] [--same-thread]
add_executable(bench_receive ${CMAKE_CURRENT_LIST_DIR}/bench_receive.cpp)
target_link_libraries(bench_receive PRIVATE quellnode_app quellnode_sim_core)

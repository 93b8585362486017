# bench_console: ingest rate, per-chunk cost, memory and repaint time of the console view for
# CR LF lines, CR-only lines and text without line breaks, next to a plain QPlainTextEdit.
# Run: build/bench/bench_console [--size MB] [--baseline-size MB] [--shapes crlf,cr,words,solid]
add_executable(bench_console ${CMAKE_CURRENT_LIST_DIR}/bench_console.cpp)
target_link_libraries(bench_console PRIVATE quellnode_widgets)

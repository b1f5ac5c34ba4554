# The list routines: filling a grid of 100,000 rows (model alone and shown by a view offscreen),
# sorting them, and a refresh (archive and rebuild) against a bare walk with rows, on the machine
# as it is and with 1,000 extra processes.
add_executable(bench_lists ${CMAKE_CURRENT_LIST_DIR}/bench_lists.cpp)
target_link_libraries(bench_lists PRIVATE kelvane_lists kelvane_forms benchmark::benchmark)
target_compile_definitions(bench_lists PRIVATE KELVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    WALK_MAPPER="$<TARGET_FILE:walk_mapper>" WALK_PROBE="$<TARGET_FILE:walk_probe>")
add_dependencies(bench_lists kelvaned walk_mapper walk_probe)
# The refresh's list windows are the list tests' plain TestList.
target_include_directories(bench_lists PRIVATE ${CMAKE_SOURCE_DIR}/tests/lists)

# The module walk against the single-threaded floor of reading every maps file, and against lsof.
add_executable(bench_walk ${CMAKE_CURRENT_LIST_DIR}/bench_walk.cpp)
target_link_libraries(bench_walk PRIVATE kelvane_platform benchmark::benchmark)
target_compile_definitions(bench_walk PRIVATE WALK_MAPPER="$<TARGET_FILE:walk_mapper>"
    WALK_PROBE="$<TARGET_FILE:walk_probe>")
add_dependencies(bench_walk walk_mapper walk_probe)
# The benchmark replaces the global operator new with malloc to count heap bytes; GCC cannot see
# that the replaced delete frees with free() and warns on every inlined pair.
target_compile_options(bench_walk PRIVATE -Wno-mismatched-new-delete)

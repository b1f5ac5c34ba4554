# kvlist stale against needrestart (Debian's, installed for this benchmark only) with 1,000 extra
# processes that run deleted libraries.
add_executable(bench_stale ${CMAKE_CURRENT_LIST_DIR}/bench_stale.cpp)
target_link_libraries(bench_stale PRIVATE benchmark::benchmark)
target_compile_definitions(bench_stale PRIVATE WALK_MAPPER="$<TARGET_FILE:walk_mapper>"
    WALK_PROBE="$<TARGET_FILE:walk_probe>" KVLIST="$<TARGET_FILE:kvlist>")
add_dependencies(bench_stale walk_mapper walk_probe kvlist)

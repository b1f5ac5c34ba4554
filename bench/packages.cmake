# Package versions: the index build and lookups beside dpkg -S, and a list build with versions
# against one without.
add_executable(bench_packages ${CMAKE_CURRENT_LIST_DIR}/bench_packages.cpp)
target_link_libraries(bench_packages PRIVATE kelvane_lists benchmark::benchmark)
target_compile_definitions(bench_packages PRIVATE KELVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    WALK_MAPPER="$<TARGET_FILE:walk_mapper>" WALK_PROBE="$<TARGET_FILE:walk_probe>")
add_dependencies(bench_packages kelvaned walk_mapper walk_probe)
target_include_directories(bench_packages PRIVATE ${CMAKE_SOURCE_DIR}/tests/lists)

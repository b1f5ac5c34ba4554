# Saved lists: save and restore of 100,000 rows and their comparison, with comm and awk timed
# in the same run; kvlist compare of two saved files beside diff.
add_executable(bench_saved_lists ${CMAKE_CURRENT_LIST_DIR}/bench_saved_lists.cpp)
target_link_libraries(bench_saved_lists PRIVATE kelvane_lists benchmark::benchmark)
target_compile_definitions(bench_saved_lists PRIVATE KELVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(bench_saved_lists kvlist)

# A restore alone, for its peak memory.
add_executable(restore_peak ${CMAKE_CURRENT_LIST_DIR}/restore_peak.cpp)
target_link_libraries(restore_peak PRIVATE kelvane_lists)
add_dependencies(bench_saved_lists restore_peak)

# A restore in the running frame, for the window's peak memory.
add_executable(window_restore_peak ${CMAKE_CURRENT_LIST_DIR}/window_restore_peak.cpp)
target_link_libraries(window_restore_peak PRIVATE kelvane_frame)
add_dependencies(bench_saved_lists window_restore_peak)

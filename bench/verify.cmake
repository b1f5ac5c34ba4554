# kvlist verify over the live system's modules, cold (no kept sums) and warm, against
# dpkg --verify of the packages that own them and against kvlist list, in the same run.
add_executable(bench_verify ${CMAKE_CURRENT_LIST_DIR}/bench_verify.cpp)
target_link_libraries(bench_verify PRIVATE benchmark::benchmark kelvane_platform)
target_compile_definitions(bench_verify PRIVATE KVLIST="$<TARGET_FILE:kvlist>")
add_dependencies(bench_verify kvlist)

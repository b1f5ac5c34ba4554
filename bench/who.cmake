# The processes that map one file: one scan for libc against a whole walk and against lsof.
add_executable(bench_who ${CMAKE_CURRENT_LIST_DIR}/bench_who.cpp)
target_link_libraries(bench_who PRIVATE kelvane_platform benchmark::benchmark)

# libkelvaned.so through the program's binding: a walk with a row for every module.
add_executable(bench_modlib ${CMAKE_CURRENT_LIST_DIR}/bench_modlib.cpp)
target_link_libraries(bench_modlib PRIVATE kelvane_binding benchmark::benchmark)
target_compile_definitions(bench_modlib PRIVATE KELVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(bench_modlib kelvaned)

# libkelvaned.so through the program's binding: a walk with a row for every module.
add_executable(bench_modlib ${CMAKE_CURRENT_LIST_DIR}/bench_modlib.cpp
    ${PROJECT_SOURCE_DIR}/app/lists/KvBinding.cpp)
target_include_directories(bench_modlib PRIVATE ${PROJECT_SOURCE_DIR}/app/lists
    ${PROJECT_SOURCE_DIR}/modlib)
target_link_libraries(bench_modlib PRIVATE benchmark::benchmark ${CMAKE_DL_LIBS})
target_compile_definitions(bench_modlib PRIVATE KELVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(bench_modlib kelvaned)

# FileVersionText over a folder of Windows executables (argument; the tests' version fixtures by
# default), and the resource walk over hostile images made by the tests' image builders.
add_executable(bench_version ${CMAKE_CURRENT_LIST_DIR}/bench_version.cpp
    ${PROJECT_SOURCE_DIR}/tests/version/VersionImages.cpp)
target_include_directories(bench_version PRIVATE ${PROJECT_SOURCE_DIR}/tests/version)
target_link_libraries(bench_version PRIVATE kelvane_version benchmark::benchmark)
target_compile_definitions(bench_version PRIVATE
    KELVANE_TEST_DATA="${KELVANE_TEST_DATA}")

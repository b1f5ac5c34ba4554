# The maps-line parser of the module walk, fed arbitrary bytes.
kelvane_add_fuzzer(maps_line ${CMAKE_CURRENT_LIST_DIR}/FuzzMapsLine.cpp)
target_link_libraries(fuzz_maps_line PRIVATE kelvane_platform)

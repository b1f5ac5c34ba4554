# The maps-line parser of the module walk, fed arbitrary bytes.
kelvane_add_fuzzer(maps_line ${CMAKE_CURRENT_LIST_DIR}/FuzzMapsLine.cpp
    ${CMAKE_SOURCE_DIR}/platform/sys/MapsParser.cpp)
target_include_directories(fuzz_maps_line PRIVATE ${CMAKE_SOURCE_DIR}/platform/sys)

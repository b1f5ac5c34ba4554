# The maps-line parser of the module walk, fed arbitrary bytes.
kelvane_add_fuzzer(maps_line ${CMAKE_CURRENT_LIST_DIR}/FuzzMapsLine.cpp)
target_link_libraries(fuzz_maps_line PRIVATE kelvane_platform)

# The walk's row making over arbitrary path bytes: maps lines and raw paths through the row's
# split and cleaning.
kelvane_add_fuzzer(module_row ${CMAKE_CURRENT_LIST_DIR}/FuzzModuleRow.cpp)
target_link_libraries(fuzz_module_row PRIVATE kelvane_platform)

# Readers of the list routines: saved list files.
kelvane_add_fuzzer(saved_list FuzzSavedList.cpp)
target_link_libraries(fuzz_saved_list PRIVATE kelvane_lists)

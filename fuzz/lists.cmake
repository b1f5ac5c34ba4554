# Readers of the list routines: saved list files and lists of libraries to load.
kelvane_add_fuzzer(saved_list FuzzSavedList.cpp)
target_link_libraries(fuzz_saved_list PRIVATE kelvane_lists)
kelvane_add_fuzzer(autoload_list FuzzAutoLoadList.cpp)
target_link_libraries(fuzz_autoload_list PRIVATE kelvane_lists)

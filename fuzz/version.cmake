# The version resource reader on arbitrary bytes: file images (NE, PE), PE blocks, 16-bit
# blocks, and ReadVersionInfo over the same bytes as a file.
kelvane_add_fuzzer(version FuzzVersion.cpp)
target_link_libraries(fuzz_version PRIVATE kelvane_version)
kelvane_add_fuzzer(proc_text FuzzProcText.cpp)
target_link_libraries(fuzz_proc_text PRIVATE kelvane_version)

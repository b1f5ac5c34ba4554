# Readers of the small platform services: text-file lines and the system figure files.
kelvane_add_fuzzer(textfile FuzzTextFile.cpp)
target_link_libraries(fuzz_textfile PRIVATE kelvane_platform)
kelvane_add_fuzzer(sysinfo FuzzSystemInfo.cpp)
target_link_libraries(fuzz_sysinfo PRIVATE kelvane_platform)
kelvane_add_fuzzer(package_index FuzzPackageIndex.cpp)
target_link_libraries(fuzz_package_index PRIVATE kelvane_platform)
kelvane_add_fuzzer(elf_reader FuzzElfReader.cpp)
target_link_libraries(fuzz_elf_reader PRIVATE kelvane_elf_reader)
# The readers behind kvlist stale: the package log (plain files through the folder's reader) and
# the cgroup lines of a process.
kelvane_add_fuzzer(package_log FuzzPackageLog.cpp)
target_link_libraries(fuzz_package_log PRIVATE kelvane_platform)
kelvane_add_fuzzer(cgroup FuzzCgroup.cpp)
target_link_libraries(fuzz_cgroup PRIVATE kelvane_platform)
kelvane_add_fuzzer(package_cache FuzzPackageCache.cpp)
target_link_libraries(fuzz_package_cache PRIVATE kelvane_platform)

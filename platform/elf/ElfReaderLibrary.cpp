// libkelvane-elf.so: the reader, linked in whole, behind its one exported table.
#include "ElfReaderTable.h"

extern "C" __attribute__((visibility("default"))) const kv::ElfReaderTable kvElfReader = {
    kv::ReadElfImage,
    kv::ReadElfFile,
    kv::UnpackXz,
    kv::UnpackZstd,
};

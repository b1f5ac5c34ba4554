// The ELF reader's functions in the programs: each forwards to libkelvane-elf.so, loaded by the
// first call from any thread, so that libelf, liblzma and libzstd are loaded only by a program
// that reads a file's ELF facts. When the library cannot be loaded, every call gives the same
// problem line instead of facts.
#include <string>

#include "ElfReaderTable.h"
#include "SharedObject.h"

namespace kv {
namespace {

// The library's table, or why there is none. The library stays loaded until the program ends.
struct LoadedReader {
    const ElfReaderTable* table = nullptr;
    std::string problem;
};

// The library from beside the program or from its run path, as libkelvaned.so is found.
LoadedReader LoadReader() {
    LoadedReader loaded;
    std::string error;
    void* library = OpenProgramLibrary(ProgramDirectory(), kElfLibraryName, &error);
    if (library != nullptr) {
        loaded.table =
            static_cast<const ElfReaderTable*>(SharedObjectSymbol(library, kElfReaderExport));
        if (loaded.table == nullptr) {
            error = std::string(kElfLibraryName) + " has no export " + kElfReaderExport;
            CloseSharedObject(library);
        }
    }
    if (loaded.table == nullptr)
        loaded.problem =
            std::string("The ELF reader ") + kElfLibraryName + " could not be loaded: " + error;
    return loaded;
}

const LoadedReader& Reader() {
    static const LoadedReader reader = LoadReader();
    return reader;
}

ElfFacts Unloaded(const LoadedReader& reader) {
    ElfFacts facts;
    facts.problem = reader.problem;
    return facts;
}

}  // namespace

ElfFacts ReadElfImage(std::string_view image) {
    const LoadedReader& reader = Reader();
    return reader.table != nullptr ? reader.table->readElfImage(image) : Unloaded(reader);
}

ElfFacts ReadElfFile(const std::string& path) {
    const LoadedReader& reader = Reader();
    return reader.table != nullptr ? reader.table->readElfFile(path) : Unloaded(reader);
}

bool UnpackXz(std::string_view data, size_t maxBytes, Unpacked* out, std::string* problem) {
    const LoadedReader& reader = Reader();
    if (reader.table != nullptr) return reader.table->unpackXz(data, maxBytes, out, problem);
    *problem = reader.problem;
    return false;
}

bool UnpackZstd(std::string_view data, size_t maxBytes, Unpacked* out, std::string* problem) {
    const LoadedReader& reader = Reader();
    if (reader.table != nullptr) return reader.table->unpackZstd(data, maxBytes, out, problem);
    *problem = reader.problem;
    return false;
}

}  // namespace kv

#pragma once
// The PROCMAP_QUERY ioctl of /proc/<pid>/maps (Linux 6.11 and later): one file-backed mapping
// at a time, without formatting the whole maps text.
#include <cstdint>
#include <string>

namespace kv {

struct QueriedMapping {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t offset = 0;  // in the file, of start
    bool executable = false;
    unsigned devMajor = 0;
    unsigned devMinor = 0;
    uint64_t inode = 0;
    bool named = false;  // the query asked for the name too, and it fit
};

enum class QueryStatus {
    kFound,        // out holds the next file-backed mapping
    kEnd,          // no file-backed mapping at or after the address
    kUnsupported,  // the kernel (or the file, e.g. a fixture's plain maps file) lacks the ioctl
    kFailed,       // the process went away or may not be read
};

// Which mappings a query considers.
enum class QueryFilter {
    kFileBacked,  // every mapping of a file
    kCode,        // the executable mappings of a file: a process's few code mappings
};

// The first mapping the filter lets through that covers addr or lies above it. fd is an open
// maps file. With name, the same ioctl also asks for the mapping's pathname (as QueryMappingName
// gives it); a name too long for it leaves out->named false, the mapping found all the same.
QueryStatus QueryMapping(int fd, uint64_t addr, QueriedMapping* out,
                         QueryFilter filter = QueryFilter::kFileBacked,
                         std::string* name = nullptr);

// The pathname of the file-backed mapping that covers addr: the file's own name (a newline as
// itself, not as the maps text's "\012"), " (deleted)" kept. False when it does not fit PATH_MAX
// or on failure.
bool QueryMappingName(int fd, uint64_t addr, std::string* name);

}  // namespace kv

/*
 * Asks the kernel about one mapping per ioctl and turns its answer into the caller's types. Both
 * public functions start from a zeroed query that MakeQuery fills; QueryMapping sends it through
 * Ask, which sorts errno into a status, while QueryMappingName needs only success or failure.
 * TakeName reads the pathname for both, from a stack buffer whose address the query carries.
 */
#include "ProcmapQuery.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <climits>
#include <cstring>

// The ioctl's interface from linux/fs.h of Linux 6.11, for systems whose headers are older than
// the running kernel.
#ifndef PROCMAP_QUERY
namespace {
struct procmap_query {
    __u64 size;
    __u64 query_flags;
    __u64 query_addr;
    __u64 vma_start;
    __u64 vma_end;
    __u64 vma_flags;
    __u64 vma_page_size;
    __u64 vma_offset;
    __u64 inode;
    __u32 dev_major;
    __u32 dev_minor;
    __u32 vma_name_size;
    __u32 build_id_size;
    __u64 vma_name_addr;
    __u64 build_id_addr;
};
constexpr __u64 PROCMAP_QUERY_VMA_EXECUTABLE = 0x04;
constexpr __u64 PROCMAP_QUERY_COVERING_OR_NEXT_VMA = 0x10;
constexpr __u64 PROCMAP_QUERY_FILE_BACKED_VMA = 0x20;
}  // namespace
// The request number encodes the size of the struct, 104 bytes here, so a changed field would make
// it a different request.
#define PROCMAP_QUERY _IOWR('f', 17, struct procmap_query)
#endif

namespace kv {

namespace {

procmap_query MakeQuery(uint64_t addr, QueryFilter filter = QueryFilter::kFileBacked) {
    procmap_query q;
    // Zeroed sizes and addresses ask for neither a name nor a build id; callers that want the name
    // set its fields afterwards.
    std::memset(&q, 0, sizeof q);
    q.size = sizeof q;
    q.query_flags = PROCMAP_QUERY_COVERING_OR_NEXT_VMA | PROCMAP_QUERY_FILE_BACKED_VMA;
    if (filter == QueryFilter::kCode) q.query_flags |= PROCMAP_QUERY_VMA_EXECUTABLE;
    q.query_addr = addr;
    return q;
}

// The pathname the kernel wrote into buffer; false when there is none or it is PATH_MAX long.
bool TakeName(const procmap_query& q, const char* buffer, std::string* name) {
    if (q.vma_name_size == 0) return false;
    // The size the kernel returns counts the ending NUL, which strnlen leaves out.
    name->assign(buffer, strnlen(buffer, q.vma_name_size));
    return name->size() < PATH_MAX;
}

QueryStatus Ask(int fd, procmap_query* q) {
    if (ioctl(fd, PROCMAP_QUERY, q) == 0) return QueryStatus::kFound;
    if (errno == ENOENT) return QueryStatus::kEnd;
    // A file without this ioctl gives ENOTTY, which tells callers to fall back to the maps text.
    if (errno == ENOTTY || errno == EINVAL || errno == EOPNOTSUPP) return QueryStatus::kUnsupported;
    return QueryStatus::kFailed;
}

}  // namespace

QueryStatus QueryMapping(int fd, uint64_t addr, QueriedMapping* out, QueryFilter filter,
                         std::string* name) {
    char buffer[PATH_MAX + 1];
    procmap_query q = MakeQuery(addr, filter);
    if (name != nullptr) {
        q.vma_name_addr = reinterpret_cast<uintptr_t>(buffer);
        q.vma_name_size = sizeof buffer;
    }
    QueryStatus status = Ask(fd, &q);
    // A name longer than the buffer fails the whole query: the mapping is asked for again alone.
    if (status == QueryStatus::kFailed && name != nullptr && errno == ENAMETOOLONG) {
        // Starting afresh also clears vma_name_addr, which marks below that no name was asked for.
        q = MakeQuery(addr, filter);
        status = Ask(fd, &q);
    }
    if (status != QueryStatus::kFound) return status;
    out->start = q.vma_start;
    out->end = q.vma_end;
    out->offset = q.vma_offset;
    out->executable = (q.vma_flags & PROCMAP_QUERY_VMA_EXECUTABLE) != 0;
    out->devMajor = q.dev_major;
    out->devMinor = q.dev_minor;
    out->inode = q.inode;
    // The address is tested first, so TakeName never runs with a null name.
    out->named = q.vma_name_addr != 0 && TakeName(q, buffer, name);
    return QueryStatus::kFound;
}

bool QueryMappingName(int fd, uint64_t addr, std::string* name) {
    char buffer[PATH_MAX + 1];
    procmap_query q = MakeQuery(addr);
    q.vma_name_addr = reinterpret_cast<uintptr_t>(buffer);
    q.vma_name_size = sizeof buffer;
    return ioctl(fd, PROCMAP_QUERY, &q) == 0 && TakeName(q, buffer, name);
}

}  // namespace kv

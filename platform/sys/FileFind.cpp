#include "FileFind.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kv {

std::string_view FileNamePart(std::string_view path) {
    size_t cut = path.rfind('/');
    if (cut == std::string_view::npos) cut = path.find_last_of("\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

void PackDosDateTime(time_t t, uint16_t* date, uint16_t* time) {
    struct tm local;
    if (localtime_r(&t, &local) == nullptr || local.tm_year < 80) {
        *date = (0 << 9) | (1 << 5) | 1;
        *time = 0;
        return;
    }
    if (local.tm_year > 207) {
        *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        *time = static_cast<uint16_t>((23 << 11) | (58 << 5));
        return;
    }
    *date =
        static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    *time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

bool FindFirstFile(const char* path, uint8_t /*attrMask*/, DosFindData* out) {
    if (path == nullptr || out == nullptr) return false;
    // The exact path only: module paths come from other users' processes, and a pattern search
    // over a path of "*" directories could take minutes.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    DosFindData data;
    std::memset(&data, 0, sizeof data);
    data.attrib = (st.st_mode & 0222) == 0 ? kAttrReadOnly : kAttrNormal;
    uint16_t date = 0, time = 0;
    PackDosDateTime(st.st_mtime, &date, &time);
    data.wrDate = date;
    data.wrTime = time;
    // A file of 4 GiB or more shows the largest size the record holds.
    data.size = static_cast<uint32_t>(std::min<off_t>(st.st_size, UINT32_MAX));
    std::string_view name = FileNamePart(path).substr(0, sizeof data.name - 1);
    std::memcpy(data.name, name.data(), name.size());
    *out = data;
    return true;
}

}  // namespace kv

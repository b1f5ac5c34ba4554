#include "ElfReader.h"

#include <fcntl.h>
#include <gelf.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kv {

namespace {

constexpr size_t kMaxSections = 65536;
constexpr size_t kMaxBuildIdBytes = 64;

struct ElfCloser {
    void operator()(Elf* elf) const { elf_end(elf); }
};
using ElfHandle = std::unique_ptr<Elf, ElfCloser>;

bool StartLibelf() {
    static const bool started = elf_version(EV_CURRENT) != EV_NONE;
    return started;
}

std::string MachineName(unsigned machine) {
    switch (machine) {
        case EM_X86_64:
            return "x86-64";
        case EM_386:
            return "Intel 80386";
        case EM_AARCH64:
            return "AArch64";
        case EM_ARM:
            return "ARM";
        case EM_RISCV:
            return "RISC-V";
        case EM_PPC64:
            return "PowerPC64";
        case EM_PPC:
            return "PowerPC";
        case EM_S390:
            return "IBM S/390";
        case EM_MIPS:
            return "MIPS";
        case EM_SPARCV9:
            return "SPARC V9";
        case EM_BPF:
            return "BPF";
        default:
            return "machine " + std::to_string(machine);
    }
}

// A section's header when its data may be read: no larger than the bound and inside the file.
bool ReadableSection(Elf_Scn* scn, GElf_Shdr* shdr, size_t imageSize) {
    if (gelf_getshdr(scn, shdr) == nullptr || shdr->sh_type == SHT_NOBITS) return false;
    return shdr->sh_size <= kMaxSectionBytes && shdr->sh_offset <= imageSize &&
           shdr->sh_size <= imageSize - shdr->sh_offset;
}

// A string of a string table section, cut to kMaxFactText; empty when it is not there.
std::string TableString(Elf* elf, size_t table, size_t offset, size_t imageSize) {
    Elf_Scn* scn = elf_getscn(elf, table);
    GElf_Shdr shdr;
    if (scn == nullptr || !ReadableSection(scn, &shdr, imageSize) || shdr.sh_type != SHT_STRTAB)
        return {};
    const char* text = elf_strptr(elf, table, offset);
    if (text == nullptr) return {};
    return std::string(text, strnlen(text, std::min<size_t>(kMaxFactText, shdr.sh_size - offset)));
}

void ReadDynamic(Elf* elf, Elf_Scn* scn, const GElf_Shdr& shdr, size_t imageSize, ElfFacts* facts,
                 bool* pieFlag) {
    Elf_Data* data = elf_getdata(scn, nullptr);
    if (data == nullptr || shdr.sh_entsize == 0) return;
    const size_t count = std::min<size_t>(data->d_size / gelf_fsize(elf, ELF_T_DYN, 1, EV_CURRENT),
                                          kMaxFactEntries * 4);
    for (size_t i = 0; i < count; ++i) {
        GElf_Dyn dyn;
        if (gelf_getdyn(data, static_cast<int>(i), &dyn) == nullptr || dyn.d_tag == DT_NULL) break;
        auto text = [&] { return TableString(elf, shdr.sh_link, dyn.d_un.d_val, imageSize); };
        switch (dyn.d_tag) {
            case DT_NEEDED:
                if (facts->needed.size() < kMaxFactEntries) facts->needed.push_back(text());
                break;
            case DT_SONAME:
                facts->soname = text();
                break;
            case DT_RUNPATH:
                facts->runpath = text();
                break;
            case DT_RPATH:
                facts->rpath = text();
                break;
            case DT_FLAGS_1:
                *pieFlag = (dyn.d_un.d_val & DF_1_PIE) != 0;
                break;
            default:
                break;
        }
    }
}

// Notes: a 12-byte header (name size, description size, type), the name and the description,
// each padded; the build ID is the description of the "GNU" note of type NT_GNU_BUILD_ID.
void ReadNotes(Elf_Scn* scn, ElfFacts* facts) {
    Elf_Data* data = elf_getdata(scn, nullptr);
    if (data == nullptr || data->d_buf == nullptr) return;
    size_t offset = 0;
    GElf_Nhdr note;
    size_t nameAt, descAt;
    while (offset < data->d_size) {
        const size_t next = gelf_getnote(data, offset, &note, &nameAt, &descAt);
        if (next <= offset) break;
        offset = next;
        const char* bytes = static_cast<const char*>(data->d_buf);
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
            std::memcmp(bytes + nameAt, "GNU", 4) == 0) {
            static const char kHex[] = "0123456789abcdef";
            facts->buildId.clear();
            for (size_t i = 0; i < std::min<size_t>(note.n_descsz, kMaxBuildIdBytes); ++i) {
                const auto byte = static_cast<unsigned char>(bytes[descAt + i]);
                facts->buildId += kHex[byte >> 4];
                facts->buildId += kHex[byte & 15];
            }
        }
    }
}

// .modinfo: "key=value" strings, each ended by a NUL byte:
//   license=GPL\0description=Intel(R) PRO/1000 Network Driver\0
void ReadModinfo(Elf_Scn* scn, ElfFacts* facts) {
    Elf_Data* data = elf_getdata(scn, nullptr);
    facts->hasModinfo = true;
    if (data == nullptr || data->d_buf == nullptr) return;
    std::string_view rest(static_cast<const char*>(data->d_buf), data->d_size);
    while (!rest.empty() && facts->modinfo.size() < kMaxFactEntries) {
        const size_t end = rest.find('\0');
        const std::string_view entry = rest.substr(0, end);
        const size_t equals = entry.find('=');
        if (equals != std::string_view::npos && equals > 0)
            facts->modinfo.emplace_back(entry.substr(0, std::min(equals, kMaxFactText)),
                                        entry.substr(equals + 1, kMaxFactText));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
}

void ReadSections(Elf* elf, size_t imageSize, ElfFacts* facts, bool* pieFlag) {
    size_t names = 0, count = 0;
    if (elf_getshdrstrndx(elf, &names) != 0 || elf_getshdrnum(elf, &count) != 0) return;
    count = std::min(count, kMaxSections);
    for (size_t index = 1; index < count; ++index) {
        Elf_Scn* scn = elf_getscn(elf, index);
        GElf_Shdr shdr;
        if (scn == nullptr || !ReadableSection(scn, &shdr, imageSize)) continue;
        if (shdr.sh_type == SHT_DYNAMIC) {
            ReadDynamic(elf, scn, shdr, imageSize, facts, pieFlag);
        } else if (shdr.sh_type == SHT_NOTE) {
            ReadNotes(scn, facts);
        } else if (shdr.sh_type == SHT_PROGBITS &&
                   TableString(elf, names, shdr.sh_name, imageSize) == ".modinfo") {
            ReadModinfo(scn, facts);
        }
    }
}

// The interpreter: the bytes a PT_INTERP program header points at, up to their first NUL.
bool ReadInterpreter(Elf* elf, std::string_view image, ElfFacts* facts) {
    size_t count = 0;
    if (elf_getphdrnum(elf, &count) != 0) return false;
    bool found = false;
    for (size_t i = 0; i < std::min(count, kMaxSections); ++i) {
        GElf_Phdr phdr;
        if (gelf_getphdr(elf, static_cast<int>(i), &phdr) == nullptr || phdr.p_type != PT_INTERP)
            continue;
        found = true;
        if (image.empty() || phdr.p_offset >= image.size()) continue;
        const std::string_view bytes =
            image.substr(phdr.p_offset, std::min<uint64_t>(phdr.p_filesz, kMaxFactText));
        facts->interpreter = std::string(bytes.substr(0, bytes.find('\0')));
    }
    return found;
}

std::string TypeName(unsigned type, bool interpreter, bool pieFlag) {
    switch (type) {
        case ET_DYN:
            return interpreter || pieFlag ? "position-independent program" : "shared object";
        case ET_EXEC:
            return "program";
        case ET_REL:
            return "relocatable object";
        case ET_CORE:
            return "core file";
        default:
            return "type " + std::to_string(type);
    }
}

// The facts of an opened ELF; image holds its bytes when they are in memory, for the interpreter.
ElfFacts ReadFacts(Elf* elf, size_t imageSize, std::string_view image) {
    ElfFacts facts;
    GElf_Ehdr ehdr;
    if (elf == nullptr || elf_kind(elf) != ELF_K_ELF || gelf_getehdr(elf, &ehdr) == nullptr) {
        facts.problem = "The file is not an ELF file that can be read";
        return facts;
    }
    facts.elfClass = gelf_getclass(elf) == ELFCLASS64 ? "ELF64" : "ELF32";
    facts.machine = MachineName(ehdr.e_machine);
    bool pieFlag = false;
    ReadSections(elf, imageSize, &facts, &pieFlag);
    const bool interpreter = ReadInterpreter(elf, image, &facts);
    facts.type = TypeName(ehdr.e_type, interpreter, pieFlag);
    return facts;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Reads up to maxBytes of fd into out; false when the file holds more.
bool ReadAll(int fd, size_t maxBytes, std::string* out) {
    struct stat st;
    if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > maxBytes) return false;
    out->resize(static_cast<size_t>(st.st_size));
    size_t used = 0;
    while (used < out->size()) {
        ssize_t n = pread(fd, out->data() + used, out->size() - used, static_cast<off_t>(used));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<size_t>(n);
    }
    out->resize(used);
    return true;
}

ElfFacts Problem(std::string text) {
    ElfFacts facts;
    facts.problem = std::move(text);
    return facts;
}

}  // namespace

bool IsElfMagic(std::string_view bytes) {
    return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view(
                                                          "\x7f"
                                                          "ELF",
                                                          4);
}
bool IsXzMagic(std::string_view bytes) {
    return bytes.size() >= 6 && bytes.substr(0, 6) == std::string_view(
                                                          "\xfd"
                                                          "7zXZ\0",
                                                          6);
}
bool IsZstdMagic(std::string_view bytes) {
    return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\x28\xb5\x2f\xfd", 4);
}

bool UnpackXz(std::string_view data, size_t maxBytes, std::string* out, std::string* problem) {
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, 512u << 20, LZMA_CONCATENATED) != LZMA_OK) {
        *problem = "The xz library could not start";
        return false;
    }
    out->assign(std::min<size_t>(maxBytes, std::max<size_t>(data.size() * 4, 4096)), '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
    stream.avail_in = data.size();
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK) {
        if (stream.total_out == out->size()) {
            if (out->size() >= maxBytes) break;
            out->resize(std::min(maxBytes, out->size() * 2));
        }
        stream.next_out = reinterpret_cast<uint8_t*>(out->data()) + stream.total_out;
        stream.avail_out = out->size() - stream.total_out;
        result = lzma_code(&stream, LZMA_FINISH);
    }
    out->resize(stream.total_out);
    lzma_end(&stream);
    if (result == LZMA_STREAM_END) return true;
    *problem =
        result == LZMA_OK ? "The file is too large when unpacked" : "The file's xz data is damaged";
    return false;
}

bool UnpackZstd(std::string_view data, size_t maxBytes, std::string* out, std::string* problem) {
    std::unique_ptr<ZSTD_DStream, size_t (*)(ZSTD_DStream*)> stream(ZSTD_createDStream(),
                                                                    ZSTD_freeDStream);
    if (!stream) {
        *problem = "The zstd library could not start";
        return false;
    }
    out->assign(std::min<size_t>(maxBytes, std::max<size_t>(data.size() * 4, 4096)), '\0');
    ZSTD_inBuffer in = {data.data(), data.size(), 0};
    ZSTD_outBuffer output = {out->data(), out->size(), 0};
    for (;;) {
        const size_t left = ZSTD_decompressStream(stream.get(), &output, &in);
        if (ZSTD_isError(left)) {
            *problem = "The file's zstd data is damaged";
            return false;
        }
        if (left == 0 && in.pos == in.size) break;
        if (output.pos == output.size) {
            if (out->size() >= maxBytes) {
                *problem = "The file is too large when unpacked";
                return false;
            }
            out->resize(std::min(maxBytes, out->size() * 2));
            output = {out->data(), out->size(), output.pos};
        } else if (in.pos == in.size) {
            *problem = "The file's zstd data is damaged";  // it ends inside a frame
            return false;
        }
    }
    out->resize(output.pos);
    return true;
}

ElfFacts ReadElfImage(std::string_view image) {
    if (!StartLibelf()) return Problem("The ELF library could not start");
    if (!IsElfMagic(image)) return Problem("The file is not an ELF file");
    ElfHandle elf(elf_memory(const_cast<char*>(image.data()), image.size()));
    return ReadFacts(elf.get(), image.size(), image);
}

ElfFacts ReadElfFile(const std::string& path) {
    if (!StartLibelf()) return Problem("The ELF library could not start");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Problem(std::string("The file cannot be opened: ") + std::strerror(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Problem("The file is not a regular file");
    char head[8] = {};
    const ssize_t got = pread(fd, head, sizeof head, 0);
    const std::string_view magic(head, got > 0 ? static_cast<size_t>(got) : 0);
    const bool xz = IsXzMagic(magic), zstd = IsZstdMagic(magic);
    if (EndsWith(path, ".xz") && !xz) return Problem("The file is not xz data, as its name says");
    if (EndsWith(path, ".zst") && !zstd)
        return Problem("The file is not zstd data, as its name says");
    if (xz || zstd) {
        std::string packed, image, problem;
        if (!ReadAll(fd, kMaxModuleBytes, &packed)) return Problem("The file is too large");
        if (!(xz ? UnpackXz : UnpackZstd)(packed, kMaxModuleBytes, &image, &problem))
            return Problem(problem);
        ElfFacts facts = ReadElfImage(image);
        if (!IsElfMagic(image)) facts.problem = "The unpacked file is not an ELF file";
        return facts;
    }
    if (!IsElfMagic(magic)) return Problem("The file is not an ELF file");
    ElfHandle elf(elf_begin(fd, ELF_C_READ, nullptr));
    // The interpreter's path is read from the file where its program header points.
    ElfFacts facts = ReadFacts(elf.get(), static_cast<size_t>(st.st_size), {});
    if (facts.problem.empty() && facts.interpreter.empty()) {
        size_t count = 0;
        if (elf_getphdrnum(elf.get(), &count) == 0) {
            for (size_t i = 0; i < std::min(count, kMaxSections); ++i) {
                GElf_Phdr phdr;
                if (gelf_getphdr(elf.get(), static_cast<int>(i), &phdr) == nullptr ||
                    phdr.p_type != PT_INTERP)
                    continue;
                char text[kMaxFactText];
                const size_t want = std::min<uint64_t>(phdr.p_filesz, sizeof text);
                const ssize_t n = pread(fd, text, want, static_cast<off_t>(phdr.p_offset));
                if (n > 0) facts.interpreter.assign(text, strnlen(text, static_cast<size_t>(n)));
                break;
            }
        }
    }
    return facts;
}

}  // namespace kv

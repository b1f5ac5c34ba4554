#include "ElfReader.h"

#include <gelf.h>
#include <lzma.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <cstring>
#include <unordered_map>

#include "ElfFileHead.h"

namespace kv {

namespace {

constexpr size_t kMaxBuildIdBytes = 64;
constexpr uint64_t kXzMemoryLimit = 32u << 20;  // an xz dictionary of up to 16 MiB

struct ElfCloser {
    void operator()(Elf* elf) const { elf_end(elf); }
};
using ElfHandle = std::unique_ptr<Elf, ElfCloser>;

bool StartLibelf() {
    static const bool started = elf_version(EV_CURRENT) != EV_NONE;
    return started;
}

// What is left of the file's budget; once spent, every reader stops.
class Budget {
public:
    explicit Budget(size_t bytes) : bytes_(bytes) {}
    bool TakeBytes(uint64_t count) {
        if (spent_ || count > bytes_) return Spend();
        bytes_ -= static_cast<size_t>(count);
        return true;
    }
    bool TakeStep() {
        if (spent_ || steps_ == 0) return Spend();
        --steps_;
        return true;
    }
    size_t Bytes() const { return bytes_; }
    bool Spent() const { return spent_; }

private:
    bool Spend() {
        spent_ = true;
        return false;
    }
    size_t bytes_;
    size_t steps_ = kMaxElfSteps;
    bool spent_ = false;
};

// Where an ELF's bytes are: in memory (an unpacked module) or in an open file.
struct ElfBytes {
    std::string_view image;
    int fd = -1;
    uint64_t size = 0;

    // Up to want bytes at offset into out; how many there were.
    size_t ReadAt(uint64_t offset, size_t want, char* out) const {
        if (fd >= 0) return ReadFileAt(fd, size, offset, want, out);
        if (offset >= size) return 0;
        want = static_cast<size_t>(std::min<uint64_t>(want, size - offset));
        std::memcpy(out, image.data() + offset, want);
        return want;
    }
};

uint64_t Field(const unsigned char* at, size_t size, bool bigEndian) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(at[bigEndian ? size - 1 - i : i]) << (8 * i);
    return value;
}

// The counts of section and program headers that the ELF header claims, before libelf sees them
// (it sets up every section at once). Past 0xfffe sections e_shnum is 0 and section 0's sh_size
// holds the count; past 0xfffe program headers e_phnum is PN_XNUM and section 0's sh_info holds
// it. Offsets: e_phoff 32/28, e_shoff 40/32, e_phnum 56/44, e_shnum 60/48 (ELF64/ELF32).
bool HeaderCounts(const ElfBytes& bytes, uint64_t* sections, uint64_t* programs) {
    unsigned char head[64] = {};
    if (bytes.ReadAt(0, sizeof head, reinterpret_cast<char*>(head)) < 52) return false;
    const bool wide = head[EI_CLASS] == ELFCLASS64, big = head[EI_DATA] == ELFDATA2MSB;
    const uint64_t shoff = wide ? Field(head + 40, 8, big) : Field(head + 32, 4, big);
    *programs = Field(head + (wide ? 56 : 44), 2, big);
    *sections = Field(head + (wide ? 60 : 48), 2, big);
    if (shoff == 0 || (*sections != 0 && *programs != PN_XNUM)) return true;
    unsigned char first[64] = {};
    if (bytes.ReadAt(shoff, sizeof first, reinterpret_cast<char*>(first)) < (wide ? 64u : 40u))
        return true;
    if (*sections == 0) *sections = wide ? Field(first + 32, 8, big) : Field(first + 20, 4, big);
    if (*programs == PN_XNUM) *programs = Field(first + (wide ? 44 : 28), 4, big);
    return true;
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

// A string table read once: its strings end in NUL bytes, so only an offset before its last NUL
// starts a whole string. That NUL is looked for once, when the table is read.
struct StringTable {
    std::string_view bytes;
    size_t end = 0;  // one past the last NUL; 0 for a table without one
};

// One ELF file being read: libelf's handle, the budget and the string tables read so far.
struct Reading {
    Elf* elf;
    ElfBytes bytes;
    Budget budget;
    ElfFacts* facts;
    bool pieFlag = false;
    std::unordered_map<size_t, StringTable> tables;
};

// A section's data, when it is inside the file and the budget pays for it; libelf reads or
// converts it only then.
Elf_Data* SectionData(Reading& r, Elf_Scn* scn, const GElf_Shdr& shdr) {
    if (shdr.sh_type == SHT_NOBITS || shdr.sh_offset > r.bytes.size ||
        shdr.sh_size > r.bytes.size - shdr.sh_offset || !r.budget.TakeBytes(shdr.sh_size))
        return nullptr;
    Elf_Data* data = elf_getdata(scn, nullptr);
    return data != nullptr && data->d_buf != nullptr ? data : nullptr;
}

const StringTable& Table(Reading& r, size_t index) {
    auto [at, added] = r.tables.try_emplace(index);
    if (!added) return at->second;
    Elf_Scn* scn = elf_getscn(r.elf, index);
    GElf_Shdr shdr;
    if (scn == nullptr || gelf_getshdr(scn, &shdr) == nullptr || shdr.sh_type != SHT_STRTAB)
        return at->second;
    if (Elf_Data* data = SectionData(r, scn, shdr)) {
        StringTable& table = at->second;
        table.bytes = std::string_view(static_cast<const char*>(data->d_buf), data->d_size);
        const size_t last = table.bytes.rfind('\0');
        table.end = last == std::string_view::npos ? 0 : last + 1;
    }
    return at->second;
}

// The string at offset of a table, cut to kMaxFactText; empty when it is not there.
std::string TableString(Reading& r, size_t table, uint64_t offset) {
    const StringTable& strings = Table(r, table);
    if (offset >= strings.end) return {};
    const char* text = strings.bytes.data() + offset;
    const size_t length = strnlen(text, std::min<size_t>(kMaxFactText, strings.end - offset));
    if (!r.budget.TakeBytes(length)) return {};
    return std::string(text, length);
}

// Whether the section's name is name: a look at the name's own bytes, never a scan.
bool SectionNameIs(Reading& r, size_t names, size_t offset, std::string_view name) {
    const StringTable& strings = Table(r, names);
    return offset < strings.end && strings.end - offset > name.size() &&
           strings.bytes.compare(offset, name.size(), name) == 0 &&
           strings.bytes[offset + name.size()] == '\0';
}

void TakeDynamic(Reading& r, const GElf_Dyn& dyn, size_t strings) {
    ElfFacts& facts = *r.facts;
    auto text = [&] { return TableString(r, strings, dyn.d_un.d_val); };
    switch (dyn.d_tag) {
        case DT_NEEDED:
            if (facts.needed.size() < kMaxFactEntries) facts.needed.push_back(text());
            break;
        case DT_SONAME:
            facts.soname = text();
            break;
        case DT_RUNPATH:
            facts.runpath = text();
            break;
        case DT_RPATH:
            facts.rpath = text();
            break;
        case DT_FLAGS_1:
            r.pieFlag = (dyn.d_un.d_val & DF_1_PIE) != 0;
            break;
        default:
            break;
    }
}

void ReadDynamic(Reading& r, Elf_Scn* scn, const GElf_Shdr& shdr) {
    Elf_Data* data = SectionData(r, scn, shdr);
    const size_t entrySize = gelf_fsize(r.elf, ELF_T_DYN, 1, EV_CURRENT);
    if (data == nullptr || entrySize == 0) return;
    for (size_t i = 0; i < data->d_size / entrySize && r.budget.TakeStep(); ++i) {
        GElf_Dyn dyn;
        if (gelf_getdyn(data, static_cast<int>(i), &dyn) == nullptr || dyn.d_tag == DT_NULL) break;
        TakeDynamic(r, dyn, shdr.sh_link);
    }
}

// Notes: a 12-byte header (name size, description size, type), the name and the description,
// each padded; the build ID is the description of the "GNU" note of type NT_GNU_BUILD_ID.
void ReadNotes(Reading& r, Elf_Scn* scn, const GElf_Shdr& shdr) {
    Elf_Data* data = SectionData(r, scn, shdr);
    if (data == nullptr) return;
    size_t offset = 0;
    GElf_Nhdr note;
    size_t nameAt, descAt;
    while (offset < data->d_size && r.budget.TakeStep()) {
        const size_t next = gelf_getnote(data, offset, &note, &nameAt, &descAt);
        if (next <= offset) break;
        offset = next;
        const char* bytes = static_cast<const char*>(data->d_buf);
        if (note.n_type != NT_GNU_BUILD_ID || note.n_namesz != 4 ||
            std::memcmp(bytes + nameAt, "GNU", 4) != 0)
            continue;
        static const char kHex[] = "0123456789abcdef";
        std::string& id = r.facts->buildId;
        id.clear();
        for (size_t i = 0; i < std::min<size_t>(note.n_descsz, kMaxBuildIdBytes); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[descAt + i]);
            id += kHex[byte >> 4];
            id += kHex[byte & 15];
        }
    }
}

// .modinfo: "key=value" strings, each ended by a NUL byte:
//   license=GPL\0description=Intel(R) PRO/1000 Network Driver\0
void ReadModinfo(Reading& r, Elf_Scn* scn, const GElf_Shdr& shdr) {
    ElfFacts& facts = *r.facts;
    facts.hasModinfo = true;
    Elf_Data* data = SectionData(r, scn, shdr);
    if (data == nullptr) return;
    std::string_view rest(static_cast<const char*>(data->d_buf), data->d_size);
    while (!rest.empty() && facts.modinfo.size() < kMaxFactEntries) {
        const size_t end = rest.find('\0');
        const std::string_view entry = rest.substr(0, end);
        const size_t equals = entry.find('=');
        if (equals != std::string_view::npos && equals > 0)
            facts.modinfo.emplace_back(entry.substr(0, std::min(equals, kMaxFactText)),
                                       entry.substr(equals + 1, kMaxFactText));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
}

void ReadSections(Reading& r) {
    size_t names = 0, count = 0;
    if (elf_getshdrstrndx(r.elf, &names) != 0 || elf_getshdrnum(r.elf, &count) != 0) return;
    for (size_t index = 1; index < count && r.budget.TakeStep(); ++index) {
        Elf_Scn* scn = elf_getscn(r.elf, index);
        GElf_Shdr shdr;
        if (scn == nullptr || gelf_getshdr(scn, &shdr) == nullptr) continue;
        if (shdr.sh_type == SHT_DYNAMIC) {
            ReadDynamic(r, scn, shdr);
        } else if (shdr.sh_type == SHT_NOTE) {
            ReadNotes(r, scn, shdr);
        } else if (shdr.sh_type == SHT_PROGBITS &&
                   SectionNameIs(r, names, shdr.sh_name, ".modinfo")) {
            ReadModinfo(r, scn, shdr);
        }
    }
}

// The interpreter: the bytes a PT_INTERP program header points at, up to their first NUL.
void ReadInterpreter(Reading& r) {
    size_t count = 0;
    if (elf_getphdrnum(r.elf, &count) != 0) return;
    for (size_t i = 0; i < count && r.budget.TakeStep(); ++i) {
        GElf_Phdr phdr;
        if (gelf_getphdr(r.elf, static_cast<int>(i), &phdr) == nullptr || phdr.p_type != PT_INTERP)
            continue;
        char text[kMaxFactText];
        const size_t got =
            r.bytes.ReadAt(phdr.p_offset, std::min<uint64_t>(phdr.p_filesz, sizeof text), text);
        r.facts->interpreter.assign(text, strnlen(text, got));
        return;
    }
}

// A shared object may also be runnable (libc.so.6 has an interpreter); only the PIE flag of a
// file without a SONAME makes it a program, as readelf says.
std::string TypeName(unsigned type, bool hasSoname, bool pieFlag) {
    switch (type) {
        case ET_DYN:
            return pieFlag && !hasSoname ? "position-independent program" : "shared object";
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

ElfFacts Problem(std::string text) {
    ElfFacts facts;
    facts.problem = std::move(text);
    return facts;
}

// The facts of the ELF in bytes, with what is left of budget. The header counts are checked
// before libelf is started on the bytes, and its header tables are paid for.
ElfFacts ReadFacts(const ElfBytes& bytes, Budget budget) {
    uint64_t sections = 0, programs = 0;
    if (!HeaderCounts(bytes, &sections, &programs))
        return Problem("The file is not an ELF file that can be read");
    if (sections > kMaxElfSections || programs > kMaxElfSections ||
        !budget.TakeBytes(sections * sizeof(Elf64_Shdr) + programs * sizeof(Elf64_Phdr)))
        return Problem(kElfLimitProblem);
    ElfHandle elf(bytes.fd < 0
                      ? elf_memory(const_cast<char*>(bytes.image.data()), bytes.image.size())
                      : elf_begin(bytes.fd, ELF_C_READ, nullptr));
    GElf_Ehdr ehdr;
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF || gelf_getehdr(elf.get(), &ehdr) == nullptr)
        return Problem("The file is not an ELF file that can be read");
    ElfFacts facts;
    facts.elfClass = gelf_getclass(elf.get()) == ELFCLASS64 ? "ELF64" : "ELF32";
    facts.machine = MachineName(ehdr.e_machine);
    Reading r{elf.get(), bytes, budget, &facts, false, {}};
    ReadSections(r);
    ReadInterpreter(r);
    facts.type = TypeName(ehdr.e_type, !facts.soname.empty(), r.pieFlag);
    if (r.budget.Spent()) facts.problem = kElfLimitProblem;
    return facts;
}

// The whole of a regular file of at most maxBytes into out; false when it holds more.
bool ReadAll(int fd, uint64_t fileSize, size_t maxBytes, std::string* out) {
    if (fileSize > maxBytes) return false;
    out->resize(static_cast<size_t>(fileSize));
    out->resize(ElfBytes{{}, fd, fileSize}.ReadAt(0, out->size(), out->data()));
    return true;
}

// A packed module: its bytes and what they unpack to are paid for from the same budget.
ElfFacts ReadPackedFile(int fd, uint64_t fileSize, bool xz) {
    Budget budget(kMaxElfBytes);
    std::string packed, problem;
    if (!ReadAll(fd, fileSize, budget.Bytes(), &packed) || !budget.TakeBytes(packed.size()))
        return Problem(kElfLimitProblem);
    Unpacked image;
    if (!(xz ? UnpackXz : UnpackZstd)(packed, budget.Bytes(), &image, &problem))
        return Problem(problem);
    packed = std::string();
    budget.TakeBytes(image.size);
    if (!IsElfMagic(image.View())) return Problem("The unpacked file is not an ELF file");
    return ReadFacts(ElfBytes{image.View(), -1, image.size}, budget);
}

}  // namespace

// The output buffer is allocated once at maxBytes and filled from its start: only the pages
// written are ever in memory, and nothing is copied as it grows.
bool UnpackXz(std::string_view data, size_t maxBytes, Unpacked* out, std::string* problem) {
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, kXzMemoryLimit, LZMA_CONCATENATED) != LZMA_OK) {
        *problem = "The xz library could not start";
        return false;
    }
    out->bytes = std::make_unique_for_overwrite<char[]>(maxBytes);
    stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<uint8_t*>(out->bytes.get());
    stream.avail_out = maxBytes;
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK && stream.avail_out > 0) result = lzma_code(&stream, LZMA_FINISH);
    out->size = static_cast<size_t>(stream.total_out);
    lzma_end(&stream);
    if (result == LZMA_STREAM_END) return true;
    *problem = result == LZMA_OK ? kElfLimitProblem : "The file's xz data is damaged";
    return false;
}

bool UnpackZstd(std::string_view data, size_t maxBytes, Unpacked* out, std::string* problem) {
    std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!context) {
        *problem = "The zstd library could not start";
        return false;
    }
    // One call over the whole input: the output buffer is the window, none is allocated.
    out->bytes = std::make_unique_for_overwrite<char[]>(maxBytes);
    const size_t result =
        ZSTD_decompressDCtx(context.get(), out->bytes.get(), maxBytes, data.data(), data.size());
    if (!ZSTD_isError(result)) {
        out->size = result;
        return true;
    }
    out->size = 0;
    *problem = ZSTD_getErrorCode(result) == ZSTD_error_dstSize_tooSmall
                   ? kElfLimitProblem
                   : "The file's zstd data is damaged";
    return false;
}

ElfFacts ReadElfImage(std::string_view image) {
    if (!StartLibelf()) return Problem("The ELF library could not start");
    if (!IsElfMagic(image)) return Problem("The file is not an ELF file");
    return ReadFacts(ElfBytes{image, -1, image.size()}, Budget(kMaxElfBytes));
}

ElfFacts ReadElfFile(const std::string& path) {
    if (!StartLibelf()) return Problem("The ELF library could not start");
    uint64_t size = 0;
    std::string problem;
    const int fd = OpenRegular(path, &size, &problem);
    if (fd < 0) return Problem(problem);
    const FdCloser closer{fd};
    char head[8];
    const std::string_view magic = Head(fd, size, head);
    const bool xz = IsXzMagic(magic), zstd = IsZstdMagic(magic);
    if (path.ends_with(".xz") && !xz) return Problem("The file is not xz data, as its name says");
    if (path.ends_with(".zst") && !zstd)
        return Problem("The file is not zstd data, as its name says");
    if (xz || zstd) return ReadPackedFile(fd, size, xz);
    if (!IsElfMagic(magic)) return Problem("The file is not an ELF file");
    return ReadFacts(ElfBytes{{}, fd, size}, Budget(kMaxElfBytes));
}

}  // namespace kv

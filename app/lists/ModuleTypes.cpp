/*
 * Sorts module names into six types and tests those types against filter strings. ModuleTypeOf
 * tries the upper-case Windows endings first and leaves the remaining names to LinuxType, whose
 * tests run from the most specific to the loosest. RowTypes keeps the results for a whole list, so
 * the names are read again only when its rows have changed.
 */
#include "ModuleTypes.h"

#include <type_traits>

#include "MapsParser.h"

namespace kv {

namespace {

QLatin1StringView Latin1(std::string_view text) {
    return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
}

template <size_t N>
bool EndsWithAny(QStringView name, const std::string_view (&endings)[N],
                 Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    for (std::string_view e : endings) {
        if (name.endsWith(Latin1(e), cs)) return true;
    }
    return false;
}

// Driver libraries that graphics and video stacks load (and those beginning "libvdpau_").
constexpr std::string_view kDriverLibraryEndings[] = {"_dri.so", "_drv_video.so", "_icd.so"};

// "libc.so.6", "ld-linux-x86-64.so.2", "libm.so": ".so" at the end or followed by ".".
bool IsSharedObject(QStringView name) {
    // A ".so" inside a word does not end the search: in "libfoo.sound.so" the one at 6 is followed
    // by "u", and the one at 12 ends the name.
    for (qsizetype at = name.indexOf(u".so"); at >= 0; at = name.indexOf(u".so", at + 1)) {
        const qsizetype after = at + 3;
        if (after == name.size() || name[after] == u'.') return true;
    }
    return false;
}

// "bash", "python3.11": no "." at all, or only digits after the last one.
bool IsProgramName(QStringView name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return true;
    const QStringView tail = name.mid(dot + 1);
    // A name ending in "." has no digits after it and is no program.
    if (tail.isEmpty()) return false;
    for (QChar c : tail) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

// Windows modules that Wine maps keep lower-case names: "kernel32.dll", "winex11.drv", and
// drivers such as "hidclass.sys".
// kOTHER when the name has no Windows ending.
TypeIndex WindowsType(QStringView name) {
    for (size_t i = 0; i < kModuleTypes.size(); ++i) {
        const ModuleType& type = kModuleTypes[i];
        for (const char16_t* ending : {type.suffix, type.alsoEnding}) {
            if (ending != nullptr && name.endsWith(QStringView(ending), Qt::CaseInsensitive))
                return static_cast<TypeIndex>(i);
        }
    }
    return kOTHER;
}

TypeIndex LinuxType(QStringView name) {
    // Taken off first, because most tests below look at the end of the name.
    if (name.endsWith(Latin1(kDeletedSuffix))) name.chop(kDeletedSuffix.size());
    if (const TypeIndex type = WindowsType(name); type != kOTHER) return type;
    if (EndsWithAny(name, kFontEndings, Qt::CaseInsensitive)) return kFON;
    // Must come before the shared object test, which would make "i965_dri.so" a DLL. The
    // "libvdpau_" names are known by their beginning, as a version may follow their ".so".
    if (EndsWithAny(name, kKernelModuleEndings) || EndsWithAny(name, kDriverLibraryEndings) ||
        name.startsWith(u"libvdpau_"))
        return kDRV;
    // Must come before the program test: "libc.so.6" has only digits after its last dot and would
    // pass as a program.
    if (IsSharedObject(name)) return kDLL;
    if (IsProgramName(name)) return kEXE;
    return kOTHER;
}

}  // namespace

std::array<QString, kTypeCount> TypeCodes() {
    std::array<QString, kTypeCount> codes;
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = QString::fromUtf16(kModuleTypes[i].code);
    return codes;
}

QString AllTypes() {
    QString all;
    // Reads the constant table, not kTypeCodes, so it does not depend on which global is set up
    // first.
    for (const ModuleType& type : kModuleTypes) all += QString::fromUtf16(type.code);
    return all;
}

TypeIndex ModuleTypeOf(QStringView rowText) {
    const qsizetype tab = rowText.indexOf(u'\t');
    // Cut at the first TAB so that a directory such as "/X.DLL/" cannot decide the type.
    const QStringView tested = tab < 0 ? rowText : rowText.left(tab + 1);
    // Table order settles a name with two endings: "A.EXE.DLL" is DLL.
    for (size_t i = 0; i < kModuleTypes.size(); ++i) {
        const char16_t* suffix = kModuleTypes[i].suffix;
        if (suffix != nullptr && tested.contains(QStringView(suffix)))
            return static_cast<TypeIndex>(i);
    }
    return LinuxType(tab < 0 ? rowText : rowText.left(tab));
}

QString ModuleTypeCode(QStringView rowText) {
    return kTypeCodes[ModuleTypeOf(rowText)];
}

bool FilterShows(const QString& filter, QStringView rowText) {
    // A plain substring test is enough: no code appears inside another or across the join of two.
    return filter.contains(ModuleTypeCode(rowText));
}

TypeBoxes FilterBoxes(const QString& filter) {
    TypeBoxes boxes{};
    for (size_t i = 0; i < boxes.size(); ++i) boxes[i] = filter.contains(kTypeCodes[i]);
    return boxes;
}

// The reference is to this object's own vector, which the next call with changed rows overwrites.
const std::vector<TypeIndex>& RowTypes::Of(const RowList& rows) {
    if (typed_.IsSharedWith(rows)) return types_;
    types_.clear();
    types_.reserve(static_cast<size_t>(rows.size()));
    QString widened;  // a Latin-1 name as UTF-16, its buffer kept from row to row
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The type is the name's: the text up to the first TAB.
        types_.push_back(rows.Visit(i, [&widened](auto text) {
            // Without a TAB the index is -1, and left then gives the whole text.
            const auto name = text.left(text.indexOf(QChar(u'\t')));
            if constexpr (std::is_same_v<decltype(name), const QStringView>) {
                return ModuleTypeOf(name);
            } else {
                widened.resize(0);
                widened.append(name);
                return ModuleTypeOf(widened);
            }
        }));
    }
    typed_ = rows;
    return types_;
}

bool FilterShowsAll(const QString& filter) {
    // Looks for each code separately, so their order in the filter does not matter.
    for (const QString& code : kTypeCodes) {
        if (!filter.contains(code)) return false;
    }
    return true;
}

}  // namespace kv

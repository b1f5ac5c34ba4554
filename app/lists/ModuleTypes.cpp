#include "ModuleTypes.h"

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
    if (tail.isEmpty()) return false;
    for (QChar c : tail) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

// Windows modules that Wine maps keep lower-case names: "kernel32.dll", "winex11.drv", and
// drivers such as "hidclass.sys".
const QString* WindowsTypeCode(QStringView name) {
    for (size_t i = 0; i < kModuleTypes.size(); ++i) {
        const ModuleType& type = kModuleTypes[i];
        for (const char16_t* ending : {type.suffix, type.alsoEnding}) {
            if (ending != nullptr && name.endsWith(QStringView(ending), Qt::CaseInsensitive))
                return &kTypeCodes[i];
        }
    }
    return nullptr;
}

QString LinuxTypeCode(QStringView name) {
    if (name.endsWith(Latin1(kDeletedSuffix))) name.chop(kDeletedSuffix.size());
    if (const QString* code = WindowsTypeCode(name)) return *code;
    if (EndsWithAny(name, kFontEndings, Qt::CaseInsensitive)) return kTypeCodes[kFON];
    if (EndsWithAny(name, kKernelModuleEndings) || EndsWithAny(name, kDriverLibraryEndings) ||
        name.startsWith(u"libvdpau_"))
        return kTypeCodes[kDRV];
    if (IsSharedObject(name)) return kTypeCodes[kDLL];
    if (IsProgramName(name)) return kTypeCodes[kEXE];
    return kTypeCodes[kOTHER];
}

}  // namespace

std::array<QString, kTypeCount> TypeCodes() {
    std::array<QString, kTypeCount> codes;
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = QString::fromUtf16(kModuleTypes[i].code);
    return codes;
}

QString AllTypes() {
    QString all;
    for (const ModuleType& type : kModuleTypes) all += QString::fromUtf16(type.code);
    return all;
}

QString ModuleTypeCode(QStringView rowText) {
    const qsizetype tab = rowText.indexOf(u'\t');
    const QStringView tested = tab < 0 ? rowText : rowText.left(tab + 1);
    for (size_t i = 0; i < kModuleTypes.size(); ++i) {
        const char16_t* suffix = kModuleTypes[i].suffix;
        if (suffix != nullptr && tested.contains(QStringView(suffix))) return kTypeCodes[i];
    }
    return LinuxTypeCode(tab < 0 ? rowText : rowText.left(tab));
}

bool FilterShows(const QString& filter, QStringView rowText) {
    return filter.contains(ModuleTypeCode(rowText));
}

bool FilterShowsAll(const QString& filter) {
    for (const QString& code : kTypeCodes) {
        if (!filter.contains(code)) return false;
    }
    return true;
}

}  // namespace kv

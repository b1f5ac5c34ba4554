#pragma once
// Module type codes and filter strings. A filter string is the codes to show, concatenated in
// the order of kTypeCodes; all types is kAllTypes, no type the empty string.
#include <QString>
#include <QStringView>
#include <array>

namespace kv {

inline constexpr int kTypeCount = 6;
// The place of each code in kTypeCodes.
enum TypeIndex : size_t { kDLL, kEXE, kFON, kDRV, kVBX, kOTHER };
// In check-box order: chkShowMod(0) is DLL ... chkShowMod(5) is OTHER.
inline const std::array<QString, kTypeCount> kTypeCodes = {
    QStringLiteral("DLL"), QStringLiteral("EXE"), QStringLiteral("FON"),
    QStringLiteral("DRV"), QStringLiteral("VBX"), QStringLiteral("OTHER")};

// The type code of a row text (its name is the text up to its first TAB): ".DLL", ".EXE",
// ".FON", ".DRV", ".VBX" anywhere in the name, case-sensitive, in that order; only when none is
// there, the names of Linux: a name ending in one of those in any case has that type and one
// ending in ".sys" is DRV (Windows modules that Wine maps), font files FON, kernel modules and
// driver libraries DRV, shared objects DLL, programs EXE, anything else OTHER.
QString ModuleTypeCode(QStringView rowText);

// Whether a row of that text passes the filter.
bool FilterShows(const QString& filter, QStringView rowText);
// Whether the filter lets every row through, whatever its type.
bool FilterShowsAll(const QString& filter);

}  // namespace kv

#pragma once
// Module types and filter strings. A filter string is the codes to show, concatenated in the
// order of kModuleTypes; all types is kAllTypes, no type the empty string.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "RowList.h"

namespace kv {

struct ModuleType {
    const char16_t* code;     // in filter strings, the printed types and kvlist --types
    const char16_t* caption;  // the Show box
    // The Windows ending: anywhere in a name, as written, or at its end in any case; none for
    // the type of anything else.
    const char16_t* suffix;
    const char16_t* alsoEnding;  // a second ending at the end of a name in any case, or none
};

// In Show box order: chkShowMod(0) is DLL ... chkShowMod(5) is Other.
inline constexpr std::array<ModuleType, 6> kModuleTypes = {{
    {u"DLL", u"DLL", u".DLL", nullptr},
    {u"EXE", u"EXE", u".EXE", nullptr},
    {u"FON", u"FON", u".FON", nullptr},
    {u"DRV", u"DRV", u".DRV", u".sys"},
    {u"VBX", u"VBX", u".VBX", nullptr},
    {u"OTHER", u"Other", nullptr, nullptr},
}};
inline constexpr int kTypeCount = static_cast<int>(kModuleTypes.size());
// The place of each type in kModuleTypes.
enum TypeIndex : uint8_t { kDLL, kEXE, kFON, kDRV, kVBX, kOTHER };
static_assert(kOTHER + 1 == kModuleTypes.size());

// The Show boxes, ticked or not, in kModuleTypes order.
using TypeBoxes = std::array<bool, kTypeCount>;

// The codes, as text.
std::array<QString, kTypeCount> TypeCodes();
inline const std::array<QString, kTypeCount> kTypeCodes = TypeCodes();
// Every code, in order: "DLLEXEFONDRVVBXOTHER".
QString AllTypes();
inline const QString kAllTypes = AllTypes();

// The type code of a row text (its name is the text up to its first TAB): ".DLL", ".EXE",
// ".FON", ".DRV", ".VBX" anywhere in the name, case-sensitive, in that order; only when none is
// there, the names of Linux: a name ending in one of those in any case has that type and one
// ending in ".sys" is DRV (Windows modules that Wine maps), font files FON, kernel modules and
// driver libraries DRV, shared objects DLL, programs EXE, anything else OTHER.
TypeIndex ModuleTypeOf(QStringView rowText);
QString ModuleTypeCode(QStringView rowText);

// Whether a row of that text passes the filter.
bool FilterShows(const QString& filter, QStringView rowText);
// Whether the filter lets every row through, whatever its type.
bool FilterShowsAll(const QString& filter);
// The types that the filter shows.
TypeBoxes FilterBoxes(const QString& filter);

// The types of a list's rows, worked out from their names once and kept while the list is the
// same. It shares the rows it typed, so any change to the owner's list (Qt's copy on write) gives
// that list rows of its own, and the next call types them anew.
class RowTypes {
public:
    const std::vector<TypeIndex>& Of(const RowList& rows);

private:
    RowList typed_;
    std::vector<TypeIndex> types_;
};

}  // namespace kv

#pragma once
// Marks of a module's row: what the walk knew of the module when the row was made and its
// fields do not show. A marked row carries one field after its seven, its mark field: the mark's
// key, then a blank and the mark's detail where it has one. A library deleted by an upgrade:
//
//   libssl.so.3 (deleted)<TAB>/usr/lib/x86_64-linux-gnu/<TAB>
//   0003<TAB>...<TAB><TAB>replaced 3.0.16-1~deb12u1
//
// The grid reads the mark once, when the row is added (ReadModuleMark), and its view shows the
// mark's colours and tooltip; a saved list file carries the field after the row's full fields,
// where today's readers and older ones pass over it; a comparison keeps it with its row.
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

namespace kv {

class GridModel;

enum ModuleMark : uint8_t {
    kNoMark,
    // Deleted or replaced since some process mapped it: those processes run replaced code. The
    // detail is the version installed now, which replaced it.
    kReplacedMark,
    // Its contents differ from the MD5 sum its package recorded for it. The detail is the
    // package's name.
    kModifiedMark,
};

struct ModuleMarkStyle {
    const char16_t* key;  // the mark field's first word
    uint32_t text;        // 0xRRGGBB of a marked row's text
    uint32_t background;  // and of its cells
    const char16_t* cue;  // drawn before the row's name, so that the mark shows without colour
    // The tooltip of a marked row from its usage field and the mark's detail.
    QString (*tip)(QStringView usage, QStringView detail);
};

QString ReplacedTip(QStringView usage, QStringView detail);
QString ModifiedTip(QStringView usage, QStringView detail);

inline constexpr std::array<ModuleMarkStyle, 3> kModuleMarks = {{
    {u"", 0, 0, u"", nullptr},
    {u"replaced", 0x9C1C1C, 0xFBE4E4, u"", &ReplacedTip},
    {u"modified", 0x6B3A00, 0xFFE9A8, u"! ", &ModifiedTip},
}};

// The mark field of a mark and its detail (control characters as "?"); empty for kNoMark.
QString MarkField(ModuleMark mark, QStringView detail = {});
// The mark that a mark field names; kNoMark for any other text. A GridModel::MarkReader.
uint8_t ReadModuleMark(QStringView field);
// The mark field of a row: the text after its seventh TAB, up to any further TAB.
QStringView MarkFieldOf(QStringView row);
// The tooltip of a row's mark; empty for an unmarked row.
QString ModuleMarkTip(QStringView row);
// A list grid reads its rows' marks.
void ReadMarksOfRows(GridModel& grid);

}  // namespace kv

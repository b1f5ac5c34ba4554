#pragma once
// The common dialog: open (action 1), save (2) and printer set-up (5). Its properties are set
// before Show and read after it, like the classic control; every dialog goes through the dialog
// service, so a test answers it.
#include <QString>
#include <QStringList>

class QPrinter;

namespace kv {

inline constexpr int cdlOpen = 1;
inline constexpr int cdlSave = 2;
inline constexpr int cdlPrinter = 5;

// Show's result when the user cancelled (the classic error number).
inline constexpr int cdlCancel = 32755;

// Flags.
inline constexpr int cdlOFNHideReadOnly = 0x4;  // no "open read-only" box (Qt has none anyway)
inline constexpr int cdlPDPrintSetup = 0x40;    // printer set-up rather than print

struct CommonDialog {
    QString DialogTitle;
    QString FileName;     // in: the proposed name (may hold a directory); out: the chosen full path
    QString InitDir;      // start folder when FileName has none
    QString Filter;       // "Text files (*.txt)|*.txt|All files|*.*"
    int FilterIndex = 1;  // 1-based; out: the filter the user left selected
    int Flags = 0;
    QPrinter* Printer =
        nullptr;  // printer set-up: the printer to set up (ProgramPrinter() if null)

    // Runs the dialog; returns 0 when the user chose (FileName, FilterIndex, the printer are
    // updated) and cdlCancel when the user cancelled (nothing is changed).
    int Show(int action);
};

// "Name|pattern|Name|pattern" as Qt's name filters "Name (pattern)"; patterns separated by ";"
// become space-separated and the DOS "*.*" (every file) becomes "*". A trailing odd name gets
// the pattern "*"; empty input gives no filters. A name that ends in its own "(patterns)" loses
// them for the converted ones: "All Files (*.*)|*.*" gives "All Files (*)".
QStringList QtNameFilters(const QString& filter);

// The directory the dialog starts in: FileName's folder when it has one, else InitDir.
QString StartPath(const CommonDialog& dialog);

// The program's printer: the default printer until the printer set-up chooses another or a PDF
// file. Created on first use, lives for the run.
QPrinter& ProgramPrinter();

}  // namespace kv

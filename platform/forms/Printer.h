#pragma once
// The program's printer (ProgramPrinter) as lists are printed on it: line after line of text in
// a fixed-pitch font, a new page when a page is full, and the end of the document that sends it.
// Through the dialog service, so that a test reads every printed line.
#include <QString>

namespace kv {

inline constexpr int kErrPrinter = 482;  // "Printer error"

// Prints one line, starting the document when it is the first; returns 0 or kErrPrinter (no
// printer, or the printer cannot be opened).
int PrinterPrint(const QString& line);
// Ends the document so that the lines printed so far are sent; nothing happens when no document
// was started. Returns 0 or kErrPrinter.
int PrinterEndDoc();

}  // namespace kv

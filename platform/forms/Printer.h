#pragma once
// The program's printer (ProgramPrinter) as lists are printed on it: line after line of text in
// a fixed-pitch font, a new page when a page is full, and the end of the document that sends it.
// Through the dialog service, so that a test reads every printed line.
#include <QString>

namespace kv {

inline constexpr int kErrPrinter = 482;    // the printer cannot be opened, or stopped
inline constexpr int kErrNoPrinter = 484;  // there is no printer, and no PDF file was chosen

// Prints one line, starting the document when it is the first; returns 0, kErrNoPrinter or
// kErrPrinter.
int PrinterPrint(const QString& line);
// Ends the document so that the lines printed so far are sent; nothing happens when no document
// was started. Returns 0 or kErrPrinter.
int PrinterEndDoc();

// How many characters the widest line of the next document holds (101 until set): its font, and
// where a line would not fit a portrait page at the usual size, the page's orientation, are
// chosen when its first line is printed so that such a line fits the page whole.
void PrinterSetLineColumns(int columns);
int PrinterLineColumns();

// The text of a printer error number: what went wrong and, with no printer, what to do.
QString PrinterErrorText(int number);

}  // namespace kv

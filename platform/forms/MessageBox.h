#pragma once
// Message boxes with the program's title. The text is always shown as plain text: paths, titles
// and version strings come from outside and must never be read as rich text.
#include <QString>

namespace kv {

inline const QString kAppTitle = QStringLiteral("Kelvane");

// Buttons and icons, combined with |.
inline constexpr int MB_OK = 0;
inline constexpr int MB_YESNO = 4;
inline constexpr int MB_ICONQUESTION = 32;
inline constexpr int MB_ICONEXCLAMATION = 48;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows text modally with the title kAppTitle through the dialog service; returns IDOK for an OK
// box, IDYES or IDNO for a Yes/No box (closing a Yes/No box from its title bar answers IDNO).
int MsgBox(const QString& text, int flags = MB_OK);

}  // namespace kv

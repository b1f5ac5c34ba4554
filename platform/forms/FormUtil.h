#pragma once
// Small routines every form uses: centring a dialog over the frame, read-only text boxes, the
// frame and title line of a read-only window.
#include <QColor>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <initializer_list>

class QBoxLayout;
class QDialog;
class QLabel;
class QWidget;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kv {

// The light grey of the forms, their panels and grids.
inline constexpr QColor kFormGrey(0xC0, 0xC0, 0xC0);

// The frame registers itself so that dialogs can centre over it; nullptr unregisters.
void SetFrameWindow(QWidget* frame);
QWidget* FrameWindow();

// Where a dialog of size dialog goes, all in twips: centred over frame, and on an axis where that
// would start left of (above) the screen or end past its right (bottom) edge, centred on the
// screen instead. Halves are rounded to the nearest twip.
QPoint CenterPosition(const QRect& frame, const QSize& dialog, const QSize& screen);

// Moves dialog (a top-level window) to CenterPosition over the registered frame's outer
// rectangle; with no frame registered, onto the centre of the screen.
void CenterOverFrame(QWidget* dialog);

// The text stays selectable, scrollable and copyable, but cannot be changed.
void MakeReadOnly(QLineEdit* box);
void MakeReadOnly(QPlainTextEdit* box);

// Sets the colour of each of those roles in the widget's palette.
void SetColors(QWidget* widget, std::initializer_list<QPalette::ColorRole> roles,
               const QColor& color);

// The look of a form: labels in a bold face, drawn on a light grey background.
void UseFormLook(QWidget* form);

// A read-only window: its object name and caption, and a title bar with the system menu and the
// close button only.
void SetUpReadOnlyWindow(QDialog* window, const QString& name, const QString& caption);

// The title line at the top of a read-only window: lblTitle, plain text, centred, added to layout.
QLabel* AddTitleLine(QWidget* window, QBoxLayout* layout);

// The centred row of buttons at the foot of a read-only window that looks again: cmdRefresh
// ("&Refresh") and cmdOkay ("OK", the default, which accepts the window), added to layout.
struct RefreshButtons {
    QPushButton* refresh;
    QPushButton* okay;
};
RefreshButtons AddRefreshButtons(QDialog* window, QBoxLayout* layout);

}  // namespace kv

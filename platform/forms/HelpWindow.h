#pragma once
// The program's help window: the help file shown as a document, scrolled to one of its anchors.
// A top-level window of its own, as the help engine's window is: it stays open beside the
// program's windows until the user closes it or the program ends. While a dialog is modal the
// window stands above that dialog, as a window of the dialog's own, so that the dialog's
// modality leaves it usable; when the dialog goes it is a window of its own again.
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace kv {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows html, scrolled so that anchor stands at the top (the top of the document when the
    // document has no such anchor).
    void ShowDocument(const QString& html, const QString& anchor);
    QString Anchor() const { return anchor_; }
    // Makes the window one of dialog's own (nullptr: of its own), where it stands now.
    void StandAbove(QWidget* dialog);

    QTextBrowser* txtHelp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString anchor_;
};

}  // namespace kv

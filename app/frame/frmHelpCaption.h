#pragma once
// The toolbar's caption window: a small light-yellow window with a thin border and one line of
// text, shown just below the mouse pointer. It never takes the focus and is never moved back
// onto the screen: a caption near the screen's edge runs off it.
#include <QString>
#include <QWidget>

namespace kv {

class frmHelpCaption : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBelowPointer = 21;  // pixels from the pointer to the window's top
    static constexpr int kHeight = 20;        // pixels
    static constexpr int kTextMargin = 120;   // twips added to the text's width
    static constexpr int kTextAt = 30;        // twips from the window's inner edges to the text

    explicit frmHelpCaption(QWidget* parent = nullptr);

    // ShowCaptionWindow: text, as wide as the text plus the margin, 21 pixels below the pointer,
    // above the other windows, without activating it.
    void ShowCaption(const QString& text);
    QString Text() const { return text_; }
    // The window's width in pixels for text in its font.
    int WidthFor(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace kv

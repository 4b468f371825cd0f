#pragma once

#include "core/racestate.h"

#include <QColor>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QWidget;

namespace stridemark {

namespace colours {
inline const QColor Blue{0, 0, 255};
inline const QColor Cyan{0, 255, 255};
inline const QColor Green{0, 255, 0};
inline const QColor LightGreen{128, 255, 128};
inline const QColor Yellow{255, 255, 0};
inline const QColor LightYellow{255, 255, 128};
inline const QColor Red{255, 0, 0};
inline const QColor Magenta{255, 0, 255};
inline const QColor White{255, 255, 255};
inline const QColor Black{0, 0, 0};
} // namespace colours

QColor toQColor(const Rgb& rgb);

// "1 winner", "3 winners": a count with its noun, singular for one.
inline QString counted(long long n, const QString& one, const QString& many)
{
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

// The program's look: Fusion, with push buttons painted flat in their own back
// colour and a raised edge, so the colours the operator reads by stay as bright
// as they are named. Call once, after the QApplication exists.
void useProgramStyle();

// Back and fore colour of a control, kept as properties so that tests and the
// scenario runner read exactly what the handlers set.
void setBackColour(QWidget* w, const QColor& back);
void setForeColour(QWidget* w, const QColor& fore);
QColor backColour(const QWidget* w);

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QString& tooltip,
                        const QColor& back);
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, const QColor& back = QColor(),
                  const QString& tooltip = {});
QLineEdit* makeBox(QWidget* parent, const QString& name, const QString& text, bool readOnly,
                   const QString& tooltip = {});

// A text box that reports a double click (the banner box of the betting
// screen returns to the menu with it).
class BannerBox : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A button whose caption never widens the screen: it takes the width the
// layout gives it and paints its caption as large as fits, up to the font it
// was given, a long line broken at a blank when that reads larger (a
// 15-letter horse name at 1024x768). text() stays the caption as set.
class FitTextButton : public QPushButton {
    Q_OBJECT
public:
    explicit FitTextButton(QWidget* parent);
    // The caption, fitted to the button's width.
    void setCaption(const QString& caption);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override; // a new font (the screen's scale) is fitted again

private:
    void fitCaption();
    QFont fitted_;
    QString shown_;
    // What the caption was last fitted for: the same text, size and font are
    // not measured again (every horse button is captioned anew at each bet).
    QString fittedText_;
    QSize fittedSize_;
    QFont fittedBase_;
};

// A list of bettors whose items hold each bettor's number (Qt::UserRole)
// beside the name: the delegate paints the number at the right of the line,
// and the item's text stays the name as the Bettors file holds it.
void showBettorNumbers(QComboBox* list);
// The roster's bettors (deleted ones left out) into list, sorted as the
// operator reads them, capitals or not (equal names keep roster order), each
// with its number; nothing picked.
void fillBettorList(QComboBox* list, const RaceState& race);

// The name of one of a row of like controls, numbered from 0 for post 1: "txthorse(3)".
QString arrayName(const QString& base, int index);

// Enter or Return.
bool isEnterKey(const QKeyEvent* key);
// A key that would type into a box: a character, Enter, Backspace or Escape.
bool typesText(const QKeyEvent* key);

} // namespace stridemark

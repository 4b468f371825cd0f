/*
 * Keeps the look and the shared widgets of the screens. A control's colours are stored as the
 * dynamic properties backColour and foreColour, and applyColours() copies them into the palette
 * roles from which ProgramStyle and Qt paint. The make functions build named controls on top of
 * those setters. FitTextButton splits its work in two: fitCaption() measures and stores a font and
 * a line break, and paintEvent() draws what was stored. The bettor list pairs a filler, which puts
 * the number in the item data, with a delegate that paints it from there.
 */
#include "controls.h"

#include <QApplication>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStylePainter>
#include <QVariant>

#include <algorithm>
#include <qdrawutil.h>

namespace stridemark {

QColor toQColor(const Rgb& rgb)
{
    return QColor(rgb.r, rgb.g, rgb.b);
}

namespace {

// Fusion shades a button's colour into a gradient, which turns red into pink
// and green into pale green; the operator tells the positions apart by colour.
class ProgramStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style it wraps, so nothing here deletes it.
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect) {
            drawFocus(option->rect, painter);
            return;
        }
        if (element != PE_PanelButtonCommand) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // State_On is a checked button, so one that stays down looks the same as one being
        // pressed.
        const bool sunken = (option->state & (State_Sunken | State_On)) != 0;
        constexpr int edge = 2;
        qDrawShadePanel(painter, option->rect, option->palette, sunken, edge, &option->palette.brush(QPalette::Button));
        // The focus frame is drawn inside the panel's 2-pixel edge, so the raised or sunken look
        // stays visible under focus.
        if (option->state & State_HasFocus) drawFocus(option->rect.adjusted(edge, edge, -edge, -edge), painter);
    }

private:
    // The keyboard focus seen from arm's length: a thick dashed black frame
    // with a white edge, on every colour the controls take.
    static void drawFocus(const QRect& rect, QPainter* painter)
    {
        constexpr int frame = 3;
        painter->save();
        painter->setPen(QPen(Qt::white, 1));
        // A one-pixel pen paints drawRect one pixel beyond the rectangle's width and height, hence
        // the -1: on a rect 100 wide the white line lies at x 0 and 99.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->setPen(QPen(Qt::black, frame, Qt::DashLine));
        // The 3-pixel pen is centred on its line. On the same 100 pixels the lines run at x 2 and
        // 97 and cover 1 to 3 and 96 to 98, just inside the white edge.
        painter->drawRect(rect.adjusted(frame - 1, frame - 1, -frame, -frame));
        painter->restore();
    }
};

// Colours go through the widget's palette, in the roles the style paints a
// control of that kind with. A style sheet per control would cost a style
// recomputation each time a colour changes (the blink timer changes them
// twice a second) and most of the time it takes a screen to open.
void applyColours(QWidget* w)
{
    // A property that was never set yields an invalid QColor, and the validity tests below then
    // leave that palette role as it was.
    const QColor back = w->property("backColour").value<QColor>();
    const QColor fore = w->property("foreColour").value<QColor>();
    const bool button = qobject_cast<QPushButton*>(w) != nullptr;
    const bool label = qobject_cast<QLabel*>(w) != nullptr;
    QPalette pal = w->palette();
    const QPalette::ColorRole backRole = button ? QPalette::Button : label ? QPalette::Window : QPalette::Base;
    const QPalette::ColorRole foreRole = button ? QPalette::ButtonText : label ? QPalette::WindowText : QPalette::Text;
    if (back.isValid()) pal.setColor(backRole, back);
    if (fore.isValid()) pal.setColor(foreRole, fore);
    // A plain label paints no background of its own, so the Window role shows only with auto-fill
    // on. Without a back colour it stays off and the parent shows through.
    if (label) w->setAutoFillBackground(back.isValid());
    w->setPalette(pal);
}
} // namespace

void setBackColour(QWidget* w, const QColor& back)
{
    // Setting the colour a control already has ends here, which spares the palette change and the
    // repaint on repeated calls.
    if (w->property("backColour").value<QColor>() == back) return;
    w->setProperty("backColour", back);
    applyColours(w);
}

void setForeColour(QWidget* w, const QColor& fore)
{
    w->setProperty("foreColour", fore);
    applyColours(w);
}

void useProgramStyle()
{
    QApplication::setStyle(new ProgramStyle);
}

// The control's own colour wins. A label without one shows what lies behind it, so the nearest
// ancestor with a valid backColour answers for it. Other widgets, and labels with no coloured
// ancestor, fall back to the palette.
QColor backColour(const QWidget* w)
{
    const QColor c = w->property("backColour").value<QColor>();
    if (c.isValid()) return c;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QLabel*>(w)) {
            const QColor pc = p->property("backColour").value<QColor>();
            if (pc.isValid()) return pc;
        }
    }
    return w->palette().color(w->backgroundRole());
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QString& tooltip,
                        const QColor& back)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tooltip);
    // Without this a button in a dialog could become the one that Enter presses.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    setForeColour(b, colours::Black);
    // An invalid colour leaves the button in the palette's own button colour.
    if (back.isValid()) setBackColour(b, back);
    return b;
}

// With a back colour the label is a filled box with black text and a small margin; without one it
// is white text straight on its parent's background.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, const QColor& back,
                  const QString& tooltip)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setToolTip(tooltip);
    l->setWordWrap(true);
    if (back.isValid()) {
        setBackColour(l, back);
        setForeColour(l, colours::Black);
        l->setMargin(2);
    } else {
        setForeColour(l, colours::White);
    }
    return l;
}

QLineEdit* makeBox(QWidget* parent, const QString& name, const QString& text, bool readOnly, const QString& tooltip)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    e->setToolTip(tooltip);
    // Tab and mouse clicks pass over a box that cannot be typed in.
    if (readOnly) e->setFocusPolicy(Qt::NoFocus);
    return e;
}

void BannerBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The line edit finishes its own handling first, so a slot that leaves the screen runs after
    // it.
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

bool isEnterKey(const QKeyEvent* key)
{
    // Key_Return is the main keyboard's key, Key_Enter the one on the number pad.
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool typesText(const QKeyEvent* key)
{
    // Arrows, function keys and a lone Shift carry no text and give false. Enter, Backspace and
    // Escape are tested by key code, so the answer does not rest on the text they carry.
    return !key->text().isEmpty() || isEnterKey(key) || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Escape;
}

QString arrayName(const QString& base, int index)
{
    return QStringLiteral("%1(%2)").arg(base).arg(index);
}

FitTextButton::FitTextButton(QWidget* parent) : QPushButton(parent)
{
    // Ignored makes the layout disregard the caption's width when it shares out the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
}

void FitTextButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitCaption();
}

QSize FitTextButton::minimumSizeHint() const
{
    // A fixed width keeps a long caption from raising the minimum; the height still follows the
    // font.
    return {40, QPushButton::minimumSizeHint().height()};
}

QSize FitTextButton::sizeHint() const
{
    return {80, QPushButton::sizeHint().height()};
}

void FitTextButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    fitCaption();
}

// Captions must be set through here. A bare setText() changes text() but not shown_, which is what
// gets painted, until the next resize or font change.
void FitTextButton::setCaption(const QString& caption)
{
    if (caption != text()) setText(caption);
    fitCaption();
}

namespace {

// The largest point size, up to the base font's, at which every line of
// text fits a box of room; 0 when none from 5 points up does.
qreal largestFit(const QFont& base, const QStringList& lines, const QSize& room)
{
    QFont f = base;
    // Steps down half a point at a time and stops at the first size that fits. A font set in
    // pixels reports -1 points, so the loop does not run and the answer is 0.
    for (qreal size = base.pointSizeF(); size >= 5; size -= 0.5) {
        f.setPointSizeF(size);
        const QFontMetrics metrics(f);
        int widest = 0;
        for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
        if (widest <= room.width() && metrics.lineSpacing() * lines.size() <= room.height()) return size;
    }
    return 0;
}

// The longest line (a horse's name) broken in two at the blank nearest its
// middle.
QStringList brokenAtBlanks(const QStringList& lines)
{
    qsizetype longest = 0;
    // Strictly longer, so of equally long lines the first is the one broken.
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (lines.at(i).trimmed().size() > lines.at(longest).trimmed().size()) longest = i;
    QStringList out;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        if (n != longest) {
            out << line;
            continue;
        }
        const QString trimmed = line.trimmed();
        qsizetype best = -1;
        // For "SILVER MOON BAY" (15 characters, middle 7) the blanks at 6 and 11 lie 1 and 4 away,
        // so it breaks into "SILVER" and "MOON BAY". On a tie the earlier blank stays.
        for (qsizetype i = 0; i < trimmed.size(); ++i)
            if (trimmed.at(i) == QLatin1Char(' ') &&
                (best < 0 || std::abs(trimmed.size() / 2 - i) < std::abs(trimmed.size() / 2 - best)))
                best = i;
        // With no blank the list keeps its length, by which fitCaption() knows that there is no
        // split to measure.
        if (best < 0) {
            out << line;
        } else {
            out << trimmed.left(best) << trimmed.mid(best + 1);
        }
    }
    return out;
}

} // namespace

void FitTextButton::fitCaption()
{
    if (text() == fittedText_ && size() == fittedSize_ && font() == fittedBase_) return;
    fittedText_ = text();
    fittedSize_ = size();
    fittedBase_ = font();
    // The 8 and 6 pixels are the margins paintEvent() leaves (4 at each side, 3 above and below);
    // change them together. A 100x40 button gives 92x34, so two lines need a line spacing of 17 or
    // less.
    const QSize room(std::max(10, width() - 8), std::max(10, height() - 6));
    const QStringList lines = text().split(QLatin1Char('\n'));
    const QStringList broken = brokenAtBlanks(lines);
    // The font the button was given (scaled with the screen) is the largest.
    const QFont base = font();
    const qreal whole = largestFit(base, lines, room);
    const qreal split = broken.size() > lines.size() ? largestFit(base, broken, room) : 0;
    // A tie keeps the caption whole: 12 points split against 9 whole breaks it, 12 against 12 does
    // not. If neither fits, it is shown whole at 5 points.
    const bool useSplit = split > whole;
    shown_ = (useSplit ? broken : lines).join(QLatin1Char('\n'));
    // Kept apart from the button's own font. Calling setFont() here would raise FontChange, come
    // back into this method and make the reduced size the new upper limit.
    fitted_ = base;
    fitted_.setPointSizeF(std::max<qreal>(5, useSplit ? split : whole));
    update();
}

void FitTextButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the panel and focus without a caption; the fitted one is drawn over them
    // below.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setFont(fitted_);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect().adjusted(4, 3, -4, -3), Qt::AlignCenter, shown_);
}

namespace {

class BettorNumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class paints the name and the selection first, so the number lands on top of
        // them.
        QStyledItemDelegate::paint(painter, option, index);
        const QVariant number = index.data(Qt::UserRole);
        if (!number.isValid()) return;
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.color(QPalette::HighlightedText)
                                                              : QColor(0, 0, 160));
        painter->drawText(option.rect.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                          QStringLiteral("#%1").arg(number.toInt()));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Room for a gap, the sign and three digits, plus the 8 pixels paint() leaves at the right
        // edge.
        size.rwidth() += option.fontMetrics.horizontalAdvance(QStringLiteral("  #000")) + 8;
        return size;
    }
};

} // namespace

void showBettorNumbers(QComboBox* list)
{
    // The list is the delegate's parent and deletes it along with itself.
    list->setItemDelegate(new BettorNumberDelegate(list));
}

void fillBettorList(QComboBox* list, const RaceState& race)
{
    std::vector<std::pair<QString, int>> rows;
    for (const BettorRow& row : race.bettorList)
        if (row.number != 0 && row.number != DeletedBettor)
            rows.emplace_back(QString::fromStdString(row.name), row.number);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    // The same roster as the list shows already is not built again.
    bool same = list->count() == static_cast<int>(rows.size());
    // The count is compared first, so the index stays within rows; the loop ends at the first name
    // or number that differs.
    for (int i = 0; same && i < list->count(); ++i)
        same = list->itemText(i) == rows[static_cast<std::size_t>(i)].first &&
               list->itemData(i).toInt() == rows[static_cast<std::size_t>(i)].second;
    if (!same) {
        list->clear();
        // The second argument is stored under Qt::UserRole, where the delegate and the comparison
        // above read it.
        for (const auto& [name, number] : rows) list->addItem(name, number);
    }
    // Needed on both paths: a kept list may still have a pick, and adding to an empty combo box
    // selects its first item.
    list->setCurrentIndex(-1);
}

} // namespace stridemark

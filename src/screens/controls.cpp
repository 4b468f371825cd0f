#include "controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVariant>
#include <qdrawutil.h>

namespace stridemark {

QColor toQColor(const Rgb& rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

namespace {

// Fusion shades a button's colour into a gradient, which turns red into pink
// and green into pale green; the operator tells the positions apart by colour.
class ProgramStyle : public QProxyStyle {
public:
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
        const bool sunken = (option->state & (State_Sunken | State_On)) != 0;
        constexpr int edge = 2;
        qDrawShadePanel(painter, option->rect, option->palette, sunken, edge, &option->palette.brush(QPalette::Button));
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
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->setPen(QPen(Qt::black, frame, Qt::DashLine));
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
    const QColor back = w->property("backColour").value<QColor>();
    const QColor fore = w->property("foreColour").value<QColor>();
    const bool button = qobject_cast<QPushButton*>(w) != nullptr;
    const bool label = qobject_cast<QLabel*>(w) != nullptr;
    QPalette pal = w->palette();
    const QPalette::ColorRole backRole = button ? QPalette::Button : label ? QPalette::Window : QPalette::Base;
    const QPalette::ColorRole foreRole = button ? QPalette::ButtonText : label ? QPalette::WindowText : QPalette::Text;
    if (back.isValid()) pal.setColor(backRole, back);
    if (fore.isValid()) pal.setColor(foreRole, fore);
    if (label) w->setAutoFillBackground(back.isValid());
    w->setPalette(pal);
}
} // namespace

void setBackColour(QWidget* w, const QColor& back)
{
    if (w->property("backColour").value<QColor>() == back) return;
    w->setProperty("backColour", back);
    applyColours(w);
}

void setForeColour(QWidget* w, const QColor& fore)
{
    w->setProperty("foreColour", fore);
    applyColours(w);
}

void useProgramStyle() { QApplication::setStyle(new ProgramStyle); }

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

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QString& tooltip, const QColor& back)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tooltip);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    setForeColour(b, colours::Black);
    if (back.isValid()) setBackColour(b, back);
    return b;
}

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

QLineEdit* makeBox(QWidget* parent, const QString& name, const QString& text, bool readOnly,
                   const QString& tooltip)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    e->setToolTip(tooltip);
    if (readOnly) e->setFocusPolicy(Qt::NoFocus);
    return e;
}

void BannerBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

bool isEnterKey(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

bool typesText(const QKeyEvent* key)
{
    return !key->text().isEmpty() || isEnterKey(key) || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Escape;
}

QString arrayName(const QString& base, int index) { return QStringLiteral("%1(%2)").arg(base).arg(index); }

} // namespace stridemark

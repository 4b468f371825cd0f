#include "qtdialogs.h"

#include <QFont>
#include <QInputDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>

namespace stridemark {

namespace {
// Volunteers read these boxes from a step away in a noisy hall.
void enlarge(QWidget& box)
{
    QFont f = box.font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    box.setFont(f);
}
// A text laid out in columns (the night report, a refund list: fields padded
// with blanks) is shown in a fixed-width font and never wrapped, so that
// its columns stay under their headings.
void showColumnsAsATable(QMessageBox& box, const QString& text)
{
    if (!text.contains(QLatin1Char('\n')) || !text.contains(QStringLiteral("   "))) return;
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(label->font().pointSizeF());
    label->setFont(fixed);
    label->setWordWrap(false);
    label->setTextFormat(Qt::PlainText);
}

} // namespace

bool QtDialogs::message(const QString& text, const QString& title, Buttons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? ProgramName : title, text,
                    buttons == Buttons::Ok ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel,
                    parent_);
    box.setDefaultButton(QMessageBox::Ok);
    enlarge(box);
    showColumnsAsATable(box, text);
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> QtDialogs::input(const QString& prompt, const QString& title,
                                        const QString& defaultAnswer)
{
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title.isEmpty() ? ProgramName : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultAnswer);
    enlarge(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

} // namespace stridemark

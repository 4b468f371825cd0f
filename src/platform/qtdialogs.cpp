#include "qtdialogs.h"

#include <QFont>
#include <QInputDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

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

void wrapToScreen(QInputDialog& dialog)
{
    // A long question is wrapped, never a box wider than a small laptop's
    // screen with its OK and Cancel off the edge.
    if (auto* label = dialog.findChild<QLabel*>()) {
        label->setWordWrap(true);
        label->setMinimumWidth(420);
    }
    int widest = 900;
    if (const QScreen* screen = dialog.screen()) widest = std::min(widest, screen->availableGeometry().width() - 40);
    dialog.setMaximumWidth(widest);
}

bool QtDialogs::message(const QString& text, const QString& title, Buttons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? ProgramName : title, text,
                    buttons == Buttons::Ok ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel, parent_);
    box.setDefaultButton(buttons == Buttons::OkCancelNo ? QMessageBox::Cancel : QMessageBox::Ok);
    enlarge(box);
    showColumnsAsATable(box, text);
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> QtDialogs::input(const QString& prompt, const QString& title, const QString& defaultAnswer)
{
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title.isEmpty() ? ProgramName : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultAnswer);
    enlarge(dialog);
    wrapToScreen(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtDialogs::chooseFolder(const QString& prompt, const QString& title,
                                               const QString& defaultFolder)
{
    // The chooser opens where the default would be made: its nearest folder
    // that exists, with the default's own name offered.
    QDir start(defaultFolder);
    while (!start.exists() && start.cdUp()) {
    }
    QFileDialog dialog(parent_, title.isEmpty() ? prompt : title + QStringLiteral(" - ") + prompt, start.path());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Use this folder"));
    // Opened in the default folder itself: "Use this folder" takes it as it is.
    if (QDir(defaultFolder).exists()) dialog.setDirectory(defaultFolder);
    enlarge(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace stridemark

#pragma once

class QInputDialog;

#include "dialogs.h"

class QWidget;

namespace stridemark {

// Dialogs as QMessageBox and QInputDialog over the main window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    bool message(const QString& text, const QString& title, Buttons buttons) override;
    std::optional<QString> chooseFolder(const QString& prompt, const QString& title,
                                        const QString& defaultFolder) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultAnswer) override;

private:
    QWidget* parent_;
};

// A question box whose long question wraps within the screen's width.
void wrapToScreen(QInputDialog& dialog);

} // namespace stridemark

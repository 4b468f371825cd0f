#pragma once

#include <QLocale>

#include <string>

namespace stridemark {

// The regional currency format of the computer (fixed to en_US in tests and
// scenarios). Cents are rounded half away from zero before the locale shows them.
class Currency {
public:
    explicit Currency(QLocale locale = QLocale()) : locale_(std::move(locale)) {}
    QString format(double amount) const;
    std::string formatStd(double amount) const { return format(amount).toStdString(); }

private:
    QLocale locale_;
};

} // namespace stridemark

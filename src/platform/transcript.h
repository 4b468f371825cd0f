#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace stridemark {

// The record of everything the operator saw or got on paper during a scripted
// run, one line per event. After the first failure nothing more is recorded,
// so the transcript ends where the script stopped being carried out.
class Transcript {
public:
    using Sink = std::function<void(const QString&)>;

    explicit Transcript(Sink sink = {}) : sink_(std::move(sink)) {}

    void add(const QString& line);
    void fail(const QString& why);
    bool failed() const { return failed_; }
    QString failure() const { return failure_; }
    const QStringList& lines() const { return lines_; }
    void clear() { lines_.clear(); }

    // Line breaks (CR LF or LF) are written as the two characters \n.
    static QString escaped(QString text);

private:
    Sink sink_;
    QStringList lines_;
    bool failed_ = false;
    QString failure_;
};

} // namespace stridemark

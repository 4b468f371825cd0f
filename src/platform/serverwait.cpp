/*
 * Holds the desk in a modal box while a timer repeats the connection attempt. The box's own event
 * loop lets the timer fire; a successful try closes the box, and the answered flag tells that end
 * from Quit.
 */
#include "platform/serverwait.h"


#include <QMessageBox>
#include <QPushButton>
#include <QTime>
#include <QTimer>

namespace stridemark {

namespace {

QString waitingText(const QString& why, const QTime& since)
{
    return why + QStringLiteral("\n\nThis desk waits for the hall's server (since %1) and tries again every few "
                                "seconds: it goes on by itself as soon as the server answers. Quit ends this desk "
                                "instead.")
                     .arg(since.toString(QStringLiteral("HH:mm")));
}

} // namespace

bool waitForServer(const QString& why, const std::function<bool(QString& why)>& tryOnce, int interval)
{
    // Taken once, so the box goes on showing when the wait began, however often its text changes.
    const QTime since = QTime::currentTime();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Stridemark - Shared Night"), waitingText(why, since),
                    QMessageBox::Cancel);
    box.setObjectName(QStringLiteral("msgwaitforserver"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Quit"));
    bool answered = false;
    QTimer timer;
    timer.setInterval(interval);
    QObject::connect(&timer, &QTimer::timeout, &box, [&] {
        timer.stop(); // a try may take seconds: never two at once
        QString said;
        if (tryOnce(said)) {
            answered = true;
            box.done(QMessageBox::Ok);
            return;
        }
        // A try that gives no reason leaves the last one on the screen.
        if (!said.isEmpty()) box.setText(waitingText(said, since));
        // The interval counts from the end of a try, not from its start.
        timer.start();
    });
    timer.start();
    box.exec();
    return answered;
}

} // namespace stridemark

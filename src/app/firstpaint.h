#pragma once

// For timing a start-up from outside: the program ends as soon as its window
// has painted for the first time. The start-up benchmark sets
// STRIDEMARK_QUIT_AFTER_FIRST_PAINT for the program and for the minimal Qt
// program it is measured against, so both stop at the same moment.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace stridemark {

class QuitAfterFirstPaint : public QObject {
public:
    explicit QuitAfterFirstPaint(QWidget* window) : QObject(window), window_(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            painted_ = true;
            // The rest of this paint pass runs before the timer fires.
            QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    QWidget* window_;
    bool painted_ = false;
};

inline bool quitAfterFirstPaintWanted() { return qEnvironmentVariableIsSet("STRIDEMARK_QUIT_AFTER_FIRST_PAINT"); }

} // namespace stridemark

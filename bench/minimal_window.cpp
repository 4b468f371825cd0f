// The yardstick for the start-up time: the least a Qt Widgets program does to
// show one full-screen window, stopped at its first paint as the program is.

#include "app/firstpaint.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    if (stridemark::quitAfterFirstPaintWanted()) new stridemark::QuitAfterFirstPaint(&window);
    // As the program does, so that both cover the screen without a window manager.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->geometry());
    window.showFullScreen();
    return QApplication::exec();
}

// Another program on the X server of the desktop clipboard's tests: it reads and puts
// the X clipboard's text through Qt. Commands on standard input, one a line:
//
//   read         answers "text <the clipboard's text as UTF-8, in hexadecimal>"
//   write <hex>  puts the UTF-8 text and answers "written"; the program keeps
//                serving it until its input ends
#include <kelmar/testing/XvfbProgram.h> // the sanitizer settings of Qt's X11 platform

#include <QApplication>
#include <QClipboard>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(buffer, std::size_t(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "read") {
                const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
                std::printf("text %s\n", text.toHex().constData());
            } else if (line.rfind("write ", 0) == 0) {
                const QByteArray text = QByteArray::fromHex(QByteArray::fromStdString(line.substr(6)));
                QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
                std::printf("written\n");
            } else {
                std::printf("unknown\n");
            }
            std::fflush(stdout);
        }
    });
    return QApplication::exec();
}

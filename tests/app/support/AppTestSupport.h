#pragma once
// Shared pieces of the window's tests: the private-network guard, answering modal boxes
// and dialogs, windows with a fresh settings store, and the program's translation.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "NetGuard.h"

class Widget;
class QWidget;

// Skips the current test unless it runs in a private network namespace: building the
// window starts a network printer search.
#define TESSURO_QREQUIRE_PRIVATE_NETWORK()                                                  \
    do {                                                                                    \
        std::string why_;                                                                   \
        if (!::tessuro::test::InPrivateNetwork(&why_))                                      \
            QSKIP(qPrintable(QStringLiteral("not in a private network namespace (%1); run " \
                                            "the tests through scripts/test.sh")            \
                                 .arg(QString::fromStdString(why_))));                      \
    } while (0)

namespace tessuro::test {

// Answers every modal widget that appears while it lives, so that no box or dialog can
// hang a test. The handler gets each modal widget once and must close it; without a
// handler, message boxes are answered with OK and every other dialog is rejected.
class ModalAnswerer : public QObject {
public:
    using Handler = std::function<void(QWidget* modal)>;
    explicit ModalAnswerer(Handler handler = Handler());

    // "title|text" of each message box seen, in order.
    QStringList messageBoxes;
    // Class names of the other modal widgets seen, in order.
    QStringList dialogs;

private:
    void poll();

    Handler handler;
    QTimer timer;
    QList<QPointer<QWidget>> answered;
};

// A handler that chooses path in a file dialog (an empty path cancels it).
ModalAnswerer::Handler chooseFile(const QString& path);

// Keeps the window's settings store inside the test's own folders.
void isolateSettingsStore();
// Removes every key of the window's settings store.
void clearSettingsStore();
// A window built on a cleared settings store (or on the store as it is).
std::unique_ptr<Widget> makeWindow(bool clearSettings = true);

// The program's Chinese translation, installed for the life of the object.
class ChineseTranslation {
public:
    ChineseTranslation();
    ~ChineseTranslation();
    bool loaded;

private:
    QTranslator translator;
};

// The whole file, or an empty array.
QByteArray fileBytes(const QString& path);
// Upper-case hexadecimal pairs separated by spaces ("1B 40 0A").
QString hexPairs(const QByteArray& bytes);

}  // namespace tessuro::test

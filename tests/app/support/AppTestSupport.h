#pragma once
// Shared pieces of the window's tests: the private-network guard, answering modal boxes
// and dialogs, windows with a fresh settings store, and the program's translation.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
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

// Answers every modal widget that is shown while it lives, so that no box or dialog can
// hang a test. Each showing is answered once, however quickly one dialog follows another
// (the toolkit's static dialogs live on the stack, so two in a row can share an address).
// The handler gets each modal widget and must close it; without a handler, message boxes
// are answered with OK and every other dialog is rejected. A modal widget that is still
// open after its answer, or one shown while no answerer lives, fails the running test at
// once with its title and is closed, so the test goes on instead of hanging.
class ModalAnswerer : public QObject {
public:
    using Handler = std::function<void(QWidget* modal)>;
    explicit ModalAnswerer(Handler handler = Handler());
    ~ModalAnswerer() override;

    // Each message box seen, in order, as "<icon>/<buttons>/<title>|<text>", the icon and
    // buttons by their enumerator names ("Warning/Ok/Warning|Write failed"; several
    // buttons joined by ",").
    QStringList messageBoxes;
    // The other modal widgets seen, in order, as "<class>|<title>", with "|<filters>"
    // (joined by ";;") for a file dialog and "|<label>" for an input dialog.
    QStringList dialogs;
    // Titles of the modal widgets that were still open after their answer.
    QStringList unanswered;

    // Records and answers one modal widget (called by the process-wide watch).
    void answer(QWidget* modal);

private:
    Handler handler;
};

// The recorded form of a message box (see ModalAnswerer::messageBoxes).
QString warningBox(const QString& title, const QString& text);
QString informationBox(const QString& title, const QString& text);
// The recorded form of a file dialog (see ModalAnswerer::dialogs).
QString fileDialog(const QString& caption, const QString& filters);

// A handler that chooses path in a file dialog (an empty path cancels it).
ModalAnswerer::Handler chooseFile(const QString& path);

// Keeps the window's settings store inside the test's own folders.
void isolateSettingsStore();
// Removes every key of the window's settings store.
void clearSettingsStore();
// A window built on a cleared settings store (or on the store as it is).
std::unique_ptr<Widget> makeWindow(bool clearSettings = true);
// Clicks OpenPort and waits for the port-opening worker's answer to enable the window
// again; false when it did not come within timeoutMs. A failed open leaves portHandle null.
bool openThroughPanel(Widget* w, int timeoutMs = 20000);
// The received bytes waiting in the ring of the port behind handle (0 for a port without
// one), counted without taking any out.
int bytesInRing(void* handle);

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

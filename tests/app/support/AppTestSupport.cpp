#include "AppTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

#include "widget.h"

namespace tessuro::test {

ModalAnswerer::ModalAnswerer(Handler h) : handler(std::move(h)) {
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start(10);
}

void ModalAnswerer::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    for (const QPointer<QWidget>& done : answered)
        if (done == modal) return;
    answered.append(modal);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messageBoxes.append(box->windowTitle() + "|" + box->text());
    } else {
        dialogs.append(QString::fromLatin1(modal->metaObject()->className()));
    }
    if (handler) {
        handler(modal);
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->done(0);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

ModalAnswerer::Handler chooseFile(const QString& path) {
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            return;
        }
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();  // protected in QFileDialog
    };
}

void isolateSettingsStore() {
    // ctest gives every test program a home of its own; test mode keeps a program run by
    // hand away from the user's store as well.
    QStandardPaths::setTestModeEnabled(true);
}

void clearSettingsStore() {
    isolateSettingsStore();
    QSettings settings("Velmor", "Tessuro");
    settings.clear();
    settings.sync();
}

std::unique_ptr<Widget> makeWindow(bool clearSettings) {
    isolateSettingsStore();
    if (clearSettings) clearSettingsStore();
    return std::make_unique<Widget>();
}

ChineseTranslation::ChineseTranslation() {
    loaded = translator.load(":/translations/zh_CN.qm");
    QCoreApplication::installTranslator(&translator);
}

ChineseTranslation::~ChineseTranslation() {
    QCoreApplication::removeTranslator(&translator);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

QString hexPairs(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

}  // namespace tessuro::test

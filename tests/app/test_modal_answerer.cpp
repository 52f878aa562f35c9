// The tests' modal answerer itself: every dialog that opens is answered, however quickly
// one follows another, and a dialog left open fails the test at once instead of hanging it.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"

using tessuro::test::chooseFile;
using tessuro::test::fileDialog;
using tessuro::test::informationBox;
using tessuro::test::ModalAnswerer;

// Each slot installs a ModalAnswerer whose handler decides how every opened dialog closes, then
// checks what the answerer recorded.
class ModalAnswererTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void dialogsInARow() {
        const QString a = touch("a.bin");
        const QString b = touch("b.bin");
        // The answer comes only once the name field has the focus, as on a fast machine,
        // where the toolkit's selectFile leaves the field alone.
        ModalAnswerer answerer([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->accept();
                return;
            }
            // Message boxes return before this line, so only file dialogs advance the counter: the
            // first gets a, every later one gets b.
            const QString path = answered++ == 0 ? a : b;
            auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            QTRY_VERIFY(name->hasFocus());
            chooseFile(path)(modal);
        });
        QCOMPARE(QFileDialog::getOpenFileName(nullptr, "First", dir.path(), "Bin (*.bin)"), a);
        QCOMPARE(QFileDialog::getOpenFileName(nullptr, "Second", dir.path(), "Bin (*.bin)"), b);
        QMessageBox::information(nullptr, "Third", "text");
        // File dialogs are recorded in dialogs and message boxes in messageBoxes, each in the
        // order they opened.
        QCOMPARE(answerer.dialogs, (QStringList{fileDialog("First", "Bin (*.bin)"),
                                                fileDialog("Second", "Bin (*.bin)")}));
        QCOMPARE(answerer.messageBoxes, QStringList{informationBox("Third", "text")});
        QVERIFY(answerer.unanswered.isEmpty());
    }

    void recordsKindAndButtons() {
        // Rejecting still records each box as kind, buttons, then title and text, as the literal
        // second entry shows.
        ModalAnswerer answerer([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QMessageBox::information(nullptr, "Info", "i");
        QMessageBox::warning(nullptr, "Warn", "w", QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(answerer.messageBoxes,
                 (QStringList{informationBox("Info", "i"), "Warning/Ok,Cancel/Warn|w"}));
    }

    void dialogLeftOpenFailsAtOnce() {
        ModalAnswerer answerer([](QWidget*) {});
        QElapsedTimer timer;
        timer.start();
        // The answerer's failure for the open dialog is marked as expected, and Continue lets the
        // checks after it still run.
        QEXPECT_FAIL("", "the handler leaves the dialog open", Continue);
        const QString chosen = QFileDialog::getOpenFileName(nullptr, "Never answered");
        QVERIFY(chosen.isEmpty());
        QCOMPARE(answerer.unanswered, QStringList{"Never answered"});
        // The five-second bound shows the open dialog was given up on rather than left to hang the
        // run.
        QVERIFY(timer.elapsed() < 5000);
    }

    void dialogWithoutAnswererFailsAtOnce() {
        QElapsedTimer timer;
        timer.start();
        // No answerer is in scope here; the failure is expected, and the time bound below checks
        // it came promptly.
        QEXPECT_FAIL("", "nothing answers this box", Continue);
        QMessageBox::warning(nullptr, "Nobody answers", "text");
        QVERIFY(timer.elapsed() < 5000);
    }

private:
    // Creates an empty file in the temporary directory for the file dialogs to pick; the file
    // closes when the function returns.
    QString touch(const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    QTemporaryDir dir;
    // Counts the file dialogs answered in dialogsInARow.
    int answered = 0;
};

QTEST_MAIN(ModalAnswererTest)
#include "test_modal_answerer.moc"

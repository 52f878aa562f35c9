// The end-of-job flush on a spooler port of a private CUPS daemon: each completed print or
// test is a print job of its own, and a cancelled dialog leaves the open job as it was.

#include <QCheckBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>
#include <functional>

#include "AppTestSupport.h"
#include "MemoryPortWindow.h"
#include "PrivateCups.h"
#include "YbApi.h"
#include "functions/DeviceTests.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::ModalAnswerer;
using tessuro::test::PrivateCups;
using tessuro::test::runCatalogueEntry;

namespace {

// Accepts the input dialogs with their preset values and answers the boxes with OK.
void acceptEverything(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        box->button(QMessageBox::Ok)->click();
    else if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->accept();
    else
        modal->close();
}

}  // namespace

class JobFlushTest : public QObject {
    Q_OBJECT

private slots:
    void eachTestIsAJob();
    void testsThatEndTheirOwnJob();
};

void JobFlushTest::eachTestIsAJob() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    const std::string unavailable = PrivateCups::Unavailable();
    if (!unavailable.empty()) QSKIP(unavailable.c_str());
    PrivateCups cups;
    std::string why;
    QVERIFY2(cups.Start({{"capture", true}}, &why), why.c_str());

    auto w = tessuro::test::makeWindow();
    w->portHandle = YbPort_OpenPrn("capture");
    QVERIFY(w->portHandle);
    ModalAnswerer answerer;  // cancels the find-length dialog
    testBeep(w->portHandle);
    testFullCutPaper(w->portHandle);
    QCOMPARE(YbPort_Write(w->portHandle, "X", 1, 1000), 1);
    testSetBlackMarkFindLength(w->portHandle);  // cancelled: no command, no flush
    testResetPrinter(w->portHandle);
    w->ui->textEdit->setPlainText("AB");
    w->ui->checkBoxTextPrintOptionCutPaper->setChecked(false);
    QTest::mouseClick(w->ui->btnPrintText, Qt::LeftButton);
    YbPort_Close(w->portHandle);
    w->portHandle = nullptr;
    QCOMPARE(answerer.dialogs, QStringList{"QInputDialog|BlackMark|MaxFindLength(mm): "});
    QVERIFY(answerer.messageBoxes.isEmpty());

    const std::vector<tessuro::test::CupsJob> jobs = cups.WaitForEndedJobs(4);
    QStringList bytes;
    for (const tessuro::test::CupsJob& job : jobs)
        bytes << tessuro::test::hexPairs(QByteArray::fromStdString(job.bytes));
    QCOMPARE(bytes, (QStringList{"1B 42 03 03", "1B 69", "58 1B 40",
                                 "1B 61 00 1C 26 1B 39 01 41 42 0A 1B 64 03"}));
}

void JobFlushTest::testsThatEndTheirOwnJob() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    const std::string unavailable = PrivateCups::Unavailable();
    if (!unavailable.empty()) QSKIP(unavailable.c_str());
    PrivateCups cups;
    std::string why;
    QVERIFY2(cups.Start({{"capture", true}}, &why), why.c_str());

    struct Case {
        const char* name;
        std::function<bool(Widget*)> run;
    };
    auto entry = [](const char* group, const char* name) {
        return [group, name](Widget* w) { return runCatalogueEntry(w, group, name); };
    };
    const Case cases[] = {
        {"font check", entry("Basic", "FontCheck")},
        {"Basic Latin page", entry("UnicodeTest", "Basic Latin U+0000-U+007F")},
        {"Greek page", entry("UnicodeTest", "Greek and Coptic U+0370-U+03FF")},
        {"double QR", entry("PrintTicket", "StandardMode_DoubleQRCode")},
        {"PDF417", entry("PrintTicket", "StandardMode_PDF417Code")},
        {"device check", entry("Query", "CheckPrinter")},
        {"print result query", entry("Query", "QueryPrintResult")},
        {"decimal send",
         [](Widget* w) {
             w->ui->radioButtonDecSend->setChecked(true);
             w->ui->plainTextEditSendCmd->setPlainText("27 64 10");
             QTest::mouseClick(w->ui->btnSendCmd, Qt::LeftButton);
             return true;
         }},
    };

    auto w = tessuro::test::makeWindow();
    ModalAnswerer answerer(acceptEverything);
    QStringList expected;
    QStringList names;
    for (const Case& c : cases) {
        // What the test sends, as a memory port captures it.
        QByteArray bytes;
        {
            tessuro::test::MemoryPortWindow memory(w.get());
            QVERIFY2(c.run(w.get()), c.name);
            bytes = memory.take();
        }
        QVERIFY2(!bytes.isEmpty(), c.name);
        // On the spooler: the test, then a test known to end its job. A test that leaves
        // its job open merges into the next one; one that flushes early makes two.
        w->portHandle = YbPort_OpenPrn("capture");
        QVERIFY(w->portHandle);
        QVERIFY2(c.run(w.get()), c.name);
        QVERIFY(runCatalogueEntry(w.get(), "Hardware", "Beep"));
        YbPort_Close(w->portHandle);
        w->portHandle = nullptr;
        expected << tessuro::test::hexPairs(bytes) << "1B 42 03 03";
        names << c.name << QString(c.name) + ", then Beep";
    }

    const std::size_t count = static_cast<std::size_t>(expected.size());
    QStringList printed;
    for (const tessuro::test::CupsJob& job : cups.WaitForEndedJobs(count))
        printed << tessuro::test::hexPairs(QByteArray::fromStdString(job.bytes));
    QString report = "printed:\n" + printed.join('\n') + "\nexpected:\n";
    for (int i = 0; i < expected.size(); ++i)
        report += names[i] + ": " + expected[i] + "\n";
    QVERIFY2(printed == expected, qPrintable(report));
}

QTEST_MAIN(JobFlushTest)
#include "test_job_flush.moc"

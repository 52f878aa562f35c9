// The end-of-job flush on a spooler port of a private CUPS daemon: each completed print or
// test is a print job of its own, and a cancelled dialog leaves the open job as it was.

#include <QCheckBox>
#include <QInputDialog>
#include <QTextEdit>
#include <QtTest>

#include "AppTestSupport.h"
#include "PrivateCups.h"
#include "YbApi.h"
#include "functions/DeviceTests.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::ModalAnswerer;
using tessuro::test::PrivateCups;

class JobFlushTest : public QObject {
    Q_OBJECT

private slots:
    void eachTestIsAJob();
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

QTEST_MAIN(JobFlushTest)
#include "test_job_flush.moc"

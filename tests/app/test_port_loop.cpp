// The hidden open-and-close loop of the port panel, on a file port whose file is a FIFO:
// every pass reopens the port, and the FIFO keeps what each pass wrote.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "YbApi.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

QStringList g_debug;

void collectDebug(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg) g_debug << message;
}

}  // namespace

class PortLoopTest : public QObject {
    Q_OBJECT

private slots:
    void fiveHundredTwentyPasses();
};

void PortLoopTest::fiveHundredTwentyPasses() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    QTemporaryDir dir;
    const QByteArray fifo = dir.filePath("port.fifo").toLocal8Bit();
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // Held open for reading, so that what each pass writes stays in the pipe.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);

    auto w = tessuro::test::makeWindow();
    tessuro::test::ModalAnswerer answerer;
    QVERIFY(w->ui->btnTestPort->isHidden());
    w->ui->rbFile->setChecked(true);
    w->ui->lineEditFileName->setText(QString::fromLocal8Bit(fifo));
    QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    w->ui->btnTestPort->click();
    qInstallMessageHandler(previous);

    QByteArray written;
    char buf[4096];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;)
        written.append(buf, int(n));
    ::close(reader);

    // Each pass writes its status line; a file cannot answer the status query (-1).
    QByteArray expected;
    QStringList passes;
    for (int i = 0; i < 520; ++i) {
        expected += QByteArray("CheckIndex: ") + QByteArray::number(i) + " Status: FFFFFFFF\r\n";
        passes << QString("TestPort %1\r\n").arg(i);
    }
    QCOMPARE(written.size(), expected.size());
    QCOMPARE(written, expected);
    QStringList announced;
    for (const QString& line : g_debug)
        if (line.startsWith("TestPort")) announced << line;
    QCOMPARE(announced, passes);
    // Every pass closed its port; the panel shows the port selection again.
    QVERIFY(w->portHandle == nullptr);
    QVERIFY(w->isEnabled());
    QVERIFY(!w->ui->groupBoxEnumSelectPort->isHidden());
    QVERIFY(w->ui->btnTestPort->isHidden());
    QVERIFY(answerer.messageBoxes.isEmpty());
}

QTEST_MAIN(PortLoopTest)
#include "test_port_loop.moc"

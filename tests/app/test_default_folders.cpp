// The folder of the default save file and file-port path: the desktop folder where the user
// has one, the home folder where there is none (as on a fresh Debian system), and a stored
// save path still wins.

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "AppTestSupport.h"
#include "YbApi.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::fileBytes;
using tessuro::test::makeWindow;

class DefaultFoldersTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void withoutDesktopFolderTheHomeFolderServes();
    void desktopFolderWhereItExists();
    void storedSavePathWins();

private:
    // A home of the case's own, with or without a desktop folder.
    std::unique_ptr<QTemporaryDir> home;
    QByteArray previousHome;
};

void DefaultFoldersTest::init() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home->path()));
    QCOMPARE(QDir::homePath(), home->path());
}

void DefaultFoldersTest::cleanup() {
    if (!previousHome.isEmpty()) qputenv("HOME", previousHome);
    home.reset();
}

void DefaultFoldersTest::withoutDesktopFolderTheHomeFolderServes() {
    QVERIFY(!QDir(home->filePath("Desktop")).exists());
    auto w = makeWindow();
    const QString recv = home->filePath("recv.bin");
    const QString data = home->filePath("data.bin");
    QCOMPARE(w->ui->lineEditRecvSavePath->text(), recv);
    QCOMPARE(w->ui->lineEditFileName->text(), data);

    // With "Save Recv" ticked the bytes land in that file, none counted as failed.
    w->ui->checkBoxSaveRecv->setChecked(true);
    QVERIFY(QMetaObject::invokeMethod(w.get(), "onBytesReaded", Qt::DirectConnection,
                                      Q_ARG(QByteArray, QByteArray("abc"))));
    QTRY_COMPARE_WITH_TIMEOUT(w->savedBytes, qint64(3), 20000);
    QCOMPARE(w->failedBytes, qint64(0));
    QCOMPARE(fileBytes(recv), QByteArray("abc"));

    // The file port opens on its default path.
    w->ui->rbFile->setChecked(true);
    QTest::mouseClick(w->ui->btnOpenPort, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w->isEnabled(), 20000);
    QVERIFY(w->portHandle != nullptr);
    QCOMPARE(YbPort_Write(w->portHandle, "xy", 2, 1000), 2);
    QTest::mouseClick(w->ui->btnClosePort, Qt::LeftButton);
    QCOMPARE(fileBytes(data), QByteArray("xy"));
}

void DefaultFoldersTest::desktopFolderWhereItExists() {
    QVERIFY(QDir(home->path()).mkdir("Desktop"));
    auto w = makeWindow();
    QCOMPARE(w->ui->lineEditRecvSavePath->text(), home->filePath("Desktop/recv.bin"));
    QCOMPARE(w->ui->lineEditFileName->text(), home->filePath("Desktop/data.bin"));
}

void DefaultFoldersTest::storedSavePathWins() {
    tessuro::test::clearSettingsStore();
    const QString stored = home->filePath("Desktop/kept.bin");  // a folder that does not exist
    {
        QSettings settings("Velmor", "Tessuro");
        settings.setValue("RecvSavePath", stored);
    }
    auto w = makeWindow(false);
    QCOMPARE(w->ui->lineEditRecvSavePath->text(), stored);
}

QTEST_MAIN(DefaultFoldersTest)
#include "test_default_folders.moc"

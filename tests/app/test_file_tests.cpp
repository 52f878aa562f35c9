// The font check page and the printing of chosen files, raw or as UTF-8 text, on a memory
// port with files of the test's own.

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "AppTestSupport.h"
#include "MemoryPortWindow.h"
#include "YbApi.h"
#include "functions/FileTests.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::chooseFile;
using tessuro::test::fileDialog;
using tessuro::test::hex;
using tessuro::test::hexPairs;
using tessuro::test::MemoryPortWindow;
using tessuro::test::ModalAnswerer;
using tessuro::test::runCatalogueEntry;
using tessuro::test::writeFailedBoxes;

namespace {

// What handle's memory port holds.
QByteArray memoryBytes(void* handle) {
    // Copies the port's buffer for its current length, so the result stays usable after
    // YbPort_Close.
    return QByteArray(YbPort_GetMemoryBuffer(handle), YbPort_GetMemoryLength(handle));
}

// The filters of the file dialogs as they hold them: each shows what stands before its last
// patterns ("All Files (*.*)") and matches those ("*").
const char* const kBinFilters = "Bin files (*.bin) (*.bin);;All Files (*.*) (*)";
const char* const kTextFilters = "Text files (*.txt) (*.txt);;All Files (*.*) (*)";

// The names a file dialog lists in its current folder.
QStringList listedNames(QFileDialog* dialog) {
    QStringList names;
    // "listView" is the object name of the list in Qt's own file dialog. If no such child or model
    // is found, the list comes back empty.
    auto* view = dialog->findChild<QListView*>("listView");
    if (!view || !view->model()) return names;
    // The root index is the dialog's current folder. Only entries directly under it are read, and
    // only from column 0.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    return names;
}

// Sets the codec the text stream falls back to for the life of the object.
class LocalCodec {
public:
    explicit LocalCodec(const char* name) {
        // An unknown name yields a null codec, which leaves Qt's default in place; txtFile skips
        // such rows before getting here.
        if (name) QTextCodec::setCodecForLocale(QTextCodec::codecForName(name));
    }
    // Passing null restores Qt's default locale codec, so each later row starts from the same
    // state.
    ~LocalCodec() { QTextCodec::setCodecForLocale(nullptr); }
};

}  // namespace

// Each case calls the file test functions on memory ports, or runs them through a window, and
// answers their file dialogs with files written into dir.
class FileTestsTest : public QObject {
    Q_OBJECT

private slots:
    void fontCheckPage();
    void fontCheckFailures();
    void binFile_data();
    void binFile();
    void binFileThroughTheCatalogue();
    void txtFile_data();
    void txtFile();
    void txtFileFailures();
    void cancelledDialogsSendNothing();
    void allFilesListsEveryFile_data();
    void allFilesListsEveryFile();

private:
    QString write(const QString& name, const QByteArray& bytes);
    // One temporary folder for the whole object, removed when the object is destroyed. Rows reuse
    // file names, and WriteOnly truncates the earlier content.
    QTemporaryDir dir;
};

QString FileTestsTest::write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    // Returns an empty path if the file cannot be opened. The QFile closes when the function
    // returns, so the bytes are on disk before a dialog picks the file.
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(bytes);
    return path;
}

void FileTestsTest::fontCheckPage() {
    void* m = YbPort_OpenMemory(4096);
    ModalAnswerer answerer;
    testFontCheck(m);
    const QByteArray page = memoryBytes(m);
    YbPort_Close(m);
    QVERIFY(answerer.messageBoxes.isEmpty());
    // 741 = 27 leading bytes + 239 for the first font + 3 to switch + 239 for the second font + 7
    // + 218 + 8 closing bytes. The offsets below are running sums of these: 27 + 239 = 266, 266 +
    // 3 = 269, and so on up to 733.
    QCOMPARE(page.size(), 741);

    // Reset, both drawer pulses, a 16-dot feed and a line end, then code table 1.
    QCOMPARE(hexPairs(page.left(27)),
             "1B 40 1B 70 00 FF FF 1B 70 01 FF FF 1B 4A 10 0D 0A 1B 40 1C 2E 1B 74 01 1B 21 00");
    QByteArray block;
    // 31 characters from 0x21 to 0x3F plus CR LF make 33 bytes. Six rows of 32 starting at 0x40,
    // 0x60 and so on to 0xE0, each with CR LF, make 204. A blank line adds 2, for 239 in all.
    for (int c = 0x21; c <= 0x3F; ++c)
        block += char(c);
    block += "\r\n";
    for (int row = 0x40; row <= 0xE0; row += 0x20) {
        for (int c = row; c < row + 32; ++c)
            block += char(c);
        block += "\r\n";
    }
    block += "\r\n";
    QCOMPARE(block.size(), 239);
    QCOMPARE(page.mid(27, 239), block);  // first font, starting with "!"
    QCOMPARE(hexPairs(page.mid(266, 3)), "1B 21 01");
    QCOMPARE(page.mid(269, 239), block);  // second font
    QCOMPARE(hexPairs(page.mid(508, 7)), "1B 40 1C 26 1B 39 00");
    const QByteArray gbk = page.mid(515, 218);
    // Lead bytes A1 to AF each come with A1 and again with FE, four bytes each: 15 × 4 = 60. B0 to
    // FE come with A1 only, two bytes each: 79 × 2 = 158, for 218 in all.
    for (int first = 0xA1; first <= 0xAF; ++first) {
        const int i = (first - 0xA1) * 4;
        QCOMPARE(hexPairs(gbk.mid(i, 4)),
                 QString("%1 A1 %1 FE").arg(first, 2, 16, QChar('0')).toUpper());
    }
    for (int first = 0xB0; first <= 0xFE; ++first) {
        const int i = 60 + (first - 0xB0) * 2;
        QCOMPARE(hexPairs(gbk.mid(i, 2)), QString("%1 A1").arg(first, 2, 16).toUpper());
    }
    QCOMPARE(hexPairs(page.mid(733)), "0D 0A 1D 56 42 00 1B 40");
}

void FileTestsTest::fontCheckFailures() {
    ModalAnswerer answerer;
    // The page goes out as a single write: a port one byte short keeps nothing and raises one
    // warning.
    void* small = YbPort_OpenMemory(740);  // one byte short: nothing goes
    testFontCheck(small);
    QCOMPARE(YbPort_GetMemoryLength(small), 0);
    YbPort_Close(small);
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(1));
    // The null handle adds a second warning to the same answerer's list.
    testFontCheck(nullptr);
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(2));
}

void FileTestsTest::binFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The length is passed because the data holds a zero byte; counting stops at the first zero,
    // eight bytes in, unless the length is given.
    QTest::newRow("commands with zero bytes and line ends")
        << QByteArray("\x1B\x40text\r\n\0\xFF", 10);
    // An empty file goes to a working port without a warning and leaves the port empty.
    QTest::newRow("empty") << QByteArray();
}

void FileTestsTest::binFile() {
    QFETCH(QByteArray, bytes);
    const QString path = write("cmd.bin", bytes);
    void* m = YbPort_OpenMemory(1024);
    {
        // The inner scope ends this answerer before the next one is made, so the second one counts
        // warnings from zero.
        ModalAnswerer answerer(chooseFile(path));
        testBinFile(m);
        QCOMPARE(answerer.dialogs, QStringList{fileDialog("Open File", kBinFilters)});
        QVERIFY(answerer.messageBoxes.isEmpty());
    }
    QCOMPARE(memoryBytes(m), bytes);
    YbPort_Close(m);
    // No port: even a write of nothing fails.
    ModalAnswerer answerer(chooseFile(path));
    // Even the empty row raises a warning here, since there is no port to write to.
    testBinFile(nullptr);
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(1));
}

void FileTestsTest::binFileThroughTheCatalogue() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    const QString path = write("through.bin", "\x1B\x69");
    MemoryPortWindow port;
    ModalAnswerer answerer(chooseFile(path));
    // The same function, started from the PrintFile list, sends its bytes into the window's memory
    // port.
    QVERIFY(runCatalogueEntry(port.w, "PrintFile", "Bin File"));
    QCOMPARE(answerer.dialogs, QStringList{fileDialog("Open File", kBinFilters)});
    QCOMPARE(port.take(), QByteArray("\x1B\x69"));
}

void FileTestsTest::txtFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("localCodec");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8 mark, Windows line ends")
        << hex("EF BB BF") + QString("你好\r\nA").toUtf8() << QByteArray("ISO-8859-1")
        << "E4 BD A0 E5 A5 BD 0D 0A 41";
    // A byte-order mark chooses the decoding, whatever the local codec is. Each row expects its
    // text as UTF-8, here C3 A9 for U+00E9, with CR LF kept.
    QTest::newRow("UTF-16 little-endian mark")
        << hex("FF FE E9 00 0D 00 0A 00") << QByteArray("ISO-8859-1") << "C3 A9 0D 0A";
    QTest::newRow("UTF-16 big-endian mark")
        << hex("FE FF 00 E9 00 0D 00 0A") << QByteArray("ISO-8859-1") << "C3 A9 0D 0A";
    // Without a mark the local encoding decides.
    QTest::newRow("no mark, GBK locally")
        << hex("C4 E3 BA C3 0D 0A") << QByteArray("GBK") << "E4 BD A0 E5 A5 BD 0D 0A";
    QTest::newRow("no mark, Latin-1 locally")
        << hex("63 61 66 E9") << QByteArray("ISO-8859-1") << "63 61 66 C3 A9";
    // An empty file adds no text bytes, only the commands around them.
    QTest::newRow("empty") << QByteArray() << QByteArray("ISO-8859-1") << "";
}

void FileTestsTest::txtFile() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, localCodec);
    QFETCH(QString, text);
    // Rows whose codec this Qt lacks are skipped, not failed.
    if (!QTextCodec::codecForName(localCodec)) QSKIP("no such codec in this Qt");
    LocalCodec codec(localCodec.constData());
    const QString path = write("text.txt", file);
    void* m = YbPort_OpenMemory(1024);
    ModalAnswerer answerer(chooseFile(path));
    testTxtFile(m);
    QVERIFY(answerer.messageBoxes.isEmpty());
    // Kanji mode, UTF-8, the text, three lines, three beeps of 300 ms.
    const QString expected =
        "1C 26 1B 39 01 " + (text.isEmpty() ? "" : text + " ") + "1B 64 03 1B 42 03 03";
    QCOMPARE(hexPairs(memoryBytes(m)), expected);
    YbPort_Close(m);
}

void FileTestsTest::txtFileFailures() {
    // A file that cannot be read gives empty text.
    QVERIFY(readTextFile(dir.filePath("missing.txt")).isEmpty());
    const QString path = write("long.txt", QByteArray(200, 'x'));
    // Each run gets its own answerer, so every returned count starts at zero.
    auto run = [&](void* handle) {
        ModalAnswerer answerer(chooseFile(path));
        testTxtFile(handle);
        return answerer.messageBoxes;
    };
    // The text does not fit, the feed and the beep do: only the beep decides.
    void* m = YbPort_OpenMemory(12);
    QCOMPARE(run(m), QStringList());
    QCOMPARE(hexPairs(memoryBytes(m)), "1C 26 1B 39 01 1B 64 03 1B 42 03 03");
    YbPort_Close(m);
    // With 11 bytes, the beep's 4 no longer fit after 8, and that failure alone gives one warning.
    void* tight = YbPort_OpenMemory(11);
    QCOMPARE(run(tight), writeFailedBoxes(1));
    YbPort_Close(tight);
    // No port: every write fails, and there is still just one warning.
    QCOMPARE(run(nullptr), writeFailedBoxes(1));
}

void FileTestsTest::cancelledDialogsSendNothing() {
    void* m = YbPort_OpenMemory(64);
    ModalAnswerer answerer(chooseFile(QString()));
    testBinFile(m);
    testTxtFile(m);
    testBinFile(nullptr);  // no warning either: nothing was attempted
    // Three calls record three dialogs, in call order; the text chooser offers the text filters.
    QCOMPARE(answerer.dialogs, (QStringList{fileDialog("Open File", kBinFilters),
                                            fileDialog("Open File", kTextFilters),
                                            fileDialog("Open File", kBinFilters)}));
    QVERIFY(answerer.messageBoxes.isEmpty());
    // Neither call left anything on the port.
    QCOMPARE(YbPort_GetMemoryLength(m), 0);
    YbPort_Close(m);
}

void FileTestsTest::allFilesListsEveryFile_data() {
    QTest::addColumn<QString>("chooser");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("Bin File") << "Bin File" << QStringList{"Bin files (*.bin)", "All Files (*.*)"};
    QTest::newRow("Txt File") << "Txt File" << QStringList{"Text files (*.txt)", "All Files (*.*)"};
    // The third chooser is the window's file button, not a test function.
    QTest::newRow("command file") << "command file"
                                  << QStringList{"Cmd Files (*.bin *.prn *.txt)",
                                                 "All Files (*.*)"};
}

void FileTestsTest::allFilesListsEveryFile() {
    QFETCH(QString, chooser);
    QFETCH(QStringList, shown);
    // A Linux file name needs no dot; "All Files (*.*)" lists such a file and lets it be
    // chosen, as it does where the dialog's filter comes from.
    QTemporaryDir folder;
    const QString readme = folder.filePath("README");
    {
        QFile f(readme);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("AB");
    }
    QStringList shownFilters;
    QStringList listed;
    // Any modal that is not a file dialog with a file-type combo box is closed.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* types = dialog ? dialog->findChild<QComboBox*>("fileTypeCombo") : nullptr;
        if (!types) {
            modal->close();
            return;
        }
        for (int i = 0; i < types->count(); ++i)
            shownFilters << types->itemText(i);
        dialog->setDirectory(folder.path());
        // The combo's index of "All Files (*.*)" picks the name filter at the same position; this
        // assumes the combo lists the filters in the same order as nameFilters().
        const int all = types->findText("All Files (*.*)");
        if (all >= 0) dialog->selectNameFilter(dialog->nameFilters().value(all));
        // The dialog lists the folder on a thread of its own: wait for it, however busy
        // the machine.
        if (!QTest::qWaitFor([&] { return listedNames(dialog).contains("README"); }, 20000))
            qWarning("README was not listed");
        listed = listedNames(dialog);
        // README is then chosen like any other file.
        chooseFile(readme)(modal);
    });
    // Declared outside the branch, so the window lives until the final checks.
    std::unique_ptr<Widget> w;
    void* m = YbPort_OpenMemory(64);
    if (chooser == "Bin File") {
        testBinFile(m);
        // The bin chooser sends the file raw. The text chooser wraps it in its commands, so only
        // containment is checked.
        QCOMPARE(memoryBytes(m), QByteArray("AB"));
    } else if (chooser == "Txt File") {
        testTxtFile(m);
        QVERIFY(memoryBytes(m).contains("AB"));
    } else {
        TESSURO_QREQUIRE_PRIVATE_NETWORK();
        w = tessuro::test::makeWindow();
        QTest::mouseClick(w->ui->btnSelectFile1, Qt::LeftButton);
        // The window shows the chosen path in its line edit.
        QCOMPARE(w->ui->lineEditFile1->text(), readme);
    }
    YbPort_Close(m);
    QCOMPARE(shownFilters, shown);
    QCOMPARE(listed, QStringList{"README"});
}

QTEST_MAIN(FileTestsTest)
#include "test_file_tests.moc"

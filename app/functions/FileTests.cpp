// The font check page, and the printing of a file the operator chooses: raw, or as text
// sent in UTF-8.

#include "FileTests.h"

#include <QFile>
#include <QFileDialog>
#include <QTextStream>

#include "YbApi.h"
#include "helpers.h"

namespace {

const int kFontCheckTimeoutMs = 10000;
const int kRawWriteTimeoutMs = 60000;

// The single-byte characters 21 to FF in rows of 32 (the first row without the space),
// each row on a line of its own, then an empty line.
void appendCharacterBlock(QByteArray& page) {
    for (int row = 0x20; row <= 0xE0; row += 0x20) {
        for (int c = row == 0x20 ? 0x21 : row; c < row + 0x20; ++c)
            page.append(static_cast<char>(c));
        page.append("\r\n");
    }
    page.append("\r\n");
}

// The first and last cell of the GBK rows A1 to AF, then the first cell of the rows B0
// to FE.
void appendGbkSample(QByteArray& page) {
    for (int first = 0xA1; first <= 0xAF; ++first) {
        for (int second : {0xA1, 0xFE}) {
            page.append(static_cast<char>(first));
            page.append(static_cast<char>(second));
        }
    }
    for (int first = 0xB0; first <= 0xFE; ++first) {
        page.append(static_cast<char>(first));
        page.append(static_cast<char>(0xA1));
    }
}

// The fixed 741-byte page: both drawer pulses, code table 1 in two fonts, a GBK sample,
// a cut.
QByteArray buildFontCheckPage() {
    QByteArray page;
    page.append("\x1B\x40", 2);              // initialise
    page.append("\x1B\x70\x00\xFF\xFF", 5);  // drawer pulse, pin 0
    page.append("\x1B\x70\x01\xFF\xFF", 5);  // drawer pulse, pin 1
    page.append("\x1B\x4A\x10", 3);          // feed 16 dots
    page.append("\r\n");
    page.append("\x1B\x40", 2);
    page.append("\x1C\x2E", 2);      // leave Chinese-character mode
    page.append("\x1B\x74\x01", 3);  // code table 1
    page.append("\x1B\x21\x00", 3);  // first font
    appendCharacterBlock(page);
    page.append("\x1B\x21\x01", 3);  // second font
    appendCharacterBlock(page);
    page.append("\x1B\x40", 2);
    page.append("\x1C\x26", 2);      // enter Chinese-character mode
    page.append("\x1B\x39\x00", 3);  // GBK
    appendGbkSample(page);
    page.append("\r\n");
    page.append("\x1D\x56\x42\x00", 4);  // feed and cut
    page.append("\x1B\x40", 2);
    return page;
}

QString askFile(const char* filter) {
    return QFileDialog::getOpenFileName(nullptr, "Open File", QString(),
                                        listedFileFilters(QString::fromLatin1(filter)), nullptr,
                                        kListedFileFilterOptions);
}

}  // namespace

QString readTextFile(const QString& path) {
    // No text-mode translation: the file's carriage returns stay in the text.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    QTextStream stream(&file);
    const QString text = stream.readAll();
    file.close();
    return text;
}

int testFontCheck(void* handle) {
    static const QByteArray page = buildFontCheckPage();
    if (YbPort_Write(handle, page.constData(), page.size(), kFontCheckTimeoutMs) != page.size())
        showWriteFailedBox();
    YbPort_Flush(handle);
    return 0;
}

int testBinFile(void* handle) {
    const QString path = askFile("Bin files (*.bin);;All Files (*.*)");
    if (path.isEmpty()) return 0;
    const QByteArray data = readFileData(path);
    if (YbPort_Write(handle, data.constData(), data.size(), kRawWriteTimeoutMs) != data.size())
        showWriteFailedBox();
    YbPort_Flush(handle);
    return 0;
}

int testTxtFile(void* handle) {
    const QString path = askFile("Text files (*.txt);;All Files (*.*)");
    if (path.isEmpty()) return 0;
    const QByteArray wide = toWideCharBytes(readTextFile(path));
    YbPos_EnableKanjiMode(handle);
    YbPos_SetTextEncoding(handle, 1);
    if (wide.size() >= 2) YbPos_PrintTextUtf8(handle, wideChars(wide));
    YbPos_FeedLines(handle, 3);
    // The closing beep alone tells whether the job went out.
    if (!YbPos_Beep(handle, 3, 300)) showWriteFailedBox();
    YbPort_Flush(handle);
    return 0;
}

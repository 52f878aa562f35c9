// Raw sending from the Cmd tab and the File tab, and the helpers they share with the
// print functions.

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextCodec>
#include <cstdlib>

#include "YbApi.h"
#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

// 60000 ms, one minute, for each raw write.
const int kRawWriteTimeoutMs = 60000;

// Patterns separated by spaces: the toolkit's own dialog takes "*.bin;*.prn;*.txt" for one
// pattern and would list no file at all.
const char* const kCmdFileFilter = "Cmd Files (*.bin *.prn *.txt);;All Files (*.*)";

// The value of one hexadecimal digit in either case, or -1 for any other character, which the
// parser treats as a separator.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void writeAndReport(void* handle, const QByteArray& bytes) {
    int n = YbPort_Write(handle, bytes.constData(), bytes.size(), kRawWriteTimeoutMs);
    // Any count other than the full size, a negative one included, shows the warning; an empty
    // array shows none when the write reports 0.
    if (n != bytes.size()) showWriteFailedBox();
}

}  // namespace

int hexTextToBytes(const char* text, int count, char* out) {
    int n = 0;
    int i = 0;
    // Two characters must be left to read a pair: "1F 2" gives 0x1F, skips the space, and then the
    // lone 2 after the loop gives 0x02, two bytes in all.
    while (count - i >= 2) {
        int high = hexDigitValue(text[i]);
        if (high < 0) {
            ++i;
            continue;
        }
        int low = hexDigitValue(text[i + 1]);
        // A digit followed by a non-digit is one byte, and the step of two also consumes that
        // separator: "A G" yields 0x0A, and the G after it yields nothing.
        out[n++] = static_cast<char>(low >= 0 ? high * 16 + low : high);
        i += 2;
    }
    if (count - i == 1) {
        int v = hexDigitValue(text[i]);
        if (v >= 0) out[n++] = static_cast<char>(v);
    }
    return n;
}

QByteArray decTextToBytes(const QString& text) {
    QString t = text;
    t.remove('[').remove(']').replace(',', ' ');
    QByteArray bytes;
    for (const QString& part : t.split(' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        // 300 gives 44, its low 8 bits, and -1 gives 0xFF; "x" or a number beyond int fails and
        // appends 0, so "[1, 2,300]" becomes 01 02 2C.
        int v = part.toInt(&ok, 10);
        bytes.append(static_cast<char>(ok ? v : 0));
    }
    return bytes;
}

QByteArray readFileData(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    QByteArray data = file.readAll();
    file.close();
    return data;
}

QByteArray toWideCharBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(2 * text.size() + 2);
    // One UTF-16 unit at a time, low byte first: "Ab" becomes 41 00 62 00 00 00, and a character
    // outside the BMP stays as its two surrogate units.
    for (QChar c : text) {
        const ushort u = c.unicode();
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>(u >> 8));
    }
    bytes.append('\0');
    bytes.append('\0');
    return bytes;
}

QString listedFileFilters(const QString& filters) {
    QStringList listed;
    for (const QString& filter : filters.split(";;")) {
        // The last parentheses hold the patterns: "All Files (*.*)" becomes "All Files (*.*) (*)",
        // and a filter with none, such as "Text", becomes "Text (*)".
        const int open = filter.lastIndexOf('(');
        const int close = filter.lastIndexOf(')');
        QStringList patterns;
        if (open >= 0 && close > open)
            patterns = filter.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == "*.*") p = "*";
        if (patterns.isEmpty()) patterns << "*";
        // The dialog matches the last parenthesised patterns and, told to hide the
        // details, shows what stands before them.
        listed << filter + " (" + patterns.join(' ') + ")";
    }
    return listed.join(";;");
}

const QFileDialog::Options kListedFileFilterOptions = QFileDialog::HideNameFilterDetails;

void showWriteFailedBox() {
    // With no parent the box is not tied to the window; it blocks until dismissed.
    QMessageBox::warning(nullptr, "Warning", "Write failed", QMessageBox::Ok,
                         QMessageBox::NoButton);
}

void Widget::on_btnSendCmd_clicked() {
    const QString text = ui->plainTextEditSendCmd->toPlainText();
    QByteArray bytes;
    if (ui->radioButtonHexSend->isChecked()) {
        const QByteArray local = text.toLocal8Bit();
        // At least one byte, so an empty text still gets a buffer and sends nothing.
        char* buf = static_cast<char*>(std::malloc(static_cast<std::size_t>(local.size()) + 1));
        if (!buf) return;
        // hexTextToBytes writes at most local.size() bytes, and the buffer holds that many.
        int n = hexTextToBytes(local.constData(), local.size(), buf);
        bytes = QByteArray(buf, n);
        std::free(buf);
    } else if (ui->radioButtonDecSend->isChecked()) {
        bytes = decTextToBytes(text);
    } else if (ui->radioButtonUtf8Send->isChecked()) {
        bytes = text.toUtf8();
    } else if (ui->radioButtonGbkSend->isChecked()) {
        // Without a GBK codec the array stays empty and the write below sends nothing.
        if (QTextCodec* gbk = QTextCodec::codecForName("GBK")) bytes = gbk->fromUnicode(text);
    } else {
        bytes = text.toLocal8Bit();
    }
    writeAndReport(portHandle, bytes);
    // Every form ends its job, so that on a spooler port the bytes print as a job of
    // their own.
    YbPort_Flush(portHandle);
}

void Widget::selectCommandFile(int n) {
    QLineEdit* edits[] = {ui->lineEditFile1, ui->lineEditFile2, ui->lineEditFile3,
                          ui->lineEditFile4, ui->lineEditFile5};
    // n must be 1 to 5; the dialog opens at the path already in the field, and a cancelled dialog
    // leaves the field as it was.
    QLineEdit* edit = edits[n - 1];
    QString fileName = QFileDialog::getOpenFileName(
        this, "Select File", edit->text(), listedFileFilters(QString::fromLatin1(kCmdFileFilter)),
        nullptr, kListedFileFilterOptions);
    if (!fileName.isEmpty()) edit->setText(fileName);
}

void Widget::sendCommandFile(int n) {
    QLineEdit* edits[] = {ui->lineEditFile1, ui->lineEditFile2, ui->lineEditFile3,
                          ui->lineEditFile4, ui->lineEditFile5};
    // A file that cannot be read sends zero bytes, silently.
    writeAndReport(portHandle, readFileData(edits[n - 1]->text().trimmed()));
    // Flushed even when nothing was written.
    YbPort_Flush(portHandle);
}

// The five select slots and the five send slots differ only in the field number they pass.
void Widget::on_btnSelectFile1_clicked() {
    selectCommandFile(1);
}
void Widget::on_btnSelectFile2_clicked() {
    selectCommandFile(2);
}
void Widget::on_btnSelectFile3_clicked() {
    selectCommandFile(3);
}
void Widget::on_btnSelectFile4_clicked() {
    selectCommandFile(4);
}
void Widget::on_btnSelectFile5_clicked() {
    selectCommandFile(5);
}
void Widget::on_btnSendFile1_clicked() {
    sendCommandFile(1);
}
void Widget::on_btnSendFile2_clicked() {
    sendCommandFile(2);
}
void Widget::on_btnSendFile3_clicked() {
    sendCommandFile(3);
}
void Widget::on_btnSendFile4_clicked() {
    sendCommandFile(4);
}
void Widget::on_btnSendFile5_clicked() {
    sendCommandFile(5);
}

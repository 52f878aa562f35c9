// The Text, Barcode and QRCode tabs: each print reads its tab, sends the settings and the
// symbol or text, and lets the closing feed (or cut) alone decide the warning.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include "YbApi.h"
#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

// The editor shows the alignment the print will use; the print itself reads the radios.
void alignWholeText(QTextEdit* edit, Qt::Alignment alignment) {
    edit->selectAll();
    edit->setAlignment(alignment);
}

}  // namespace

void Widget::on_rbTextAlignmentLeft_clicked() {
    alignWholeText(ui->textEdit, Qt::AlignLeft);
}

void Widget::on_rbTextAlignmentCenter_clicked() {
    alignWholeText(ui->textEdit, Qt::AlignCenter);
}

void Widget::on_rbTextAlignmentRight_clicked() {
    alignWholeText(ui->textEdit, Qt::AlignRight);
}

void Widget::on_btnPrintText_clicked() {
    QString text = ui->textEdit->toPlainText();
    if (!text.endsWith("\n")) text += "\n";
    const QByteArray wide = toWideCharBytes(text);

    int alignment = 0;
    if (ui->rbTextAlignmentRight->isChecked())
        alignment = 2;
    else if (ui->rbTextAlignmentCenter->isChecked())
        alignment = 1;

    YbPos_SetAlignment(portHandle, alignment);
    YbPos_EnableKanjiMode(portHandle);
    YbPos_SetTextEncoding(portHandle, 1);
    // Without the terminating unit (no memory for the copy) there is no text to send.
    if (wide.size() >= 2) YbPos_PrintTextUtf8(portHandle, wideChars(wide));

    int ok = ui->checkBoxTextPrintOptionCutPaper->isChecked()
                 ? YbPos_FeedAndHalfCutPaper(portHandle)
                 : YbPos_FeedLines(portHandle, 3);
    if (!ok) showWriteFailedBox();
    YbPort_Flush(portHandle);
}

void Widget::on_btnPrintBarcode_clicked() {
    const QByteArray data = ui->lineEditBarcode->text().toUtf8();
    const int unitWidth = ui->cbxBarcodeUnitWidth->currentText().toInt(nullptr, 10);

    YbPos_SetBarcodeUnitWidth(portHandle, unitWidth);
    YbPos_SetBarcodeHeight(portHandle, 60);
    YbPos_SetBarcodeHriFont(portHandle, 0);
    YbPos_SetBarcodeHriPosition(portHandle, 2);  // human-readable text below the bars
    // The type codes 65 (UPC-A) to 73 (Code 128) follow the order of the type list. A
    // barcode refused (data longer than its length byte can say) or not written prints
    // nothing, so it shows the box too, once.
    const bool printed =
        YbPos_PrintBarcode(portHandle, 65 + ui->cbxBarcodeType->currentIndex(), data.constData());

    const bool fed = YbPos_FeedLines(portHandle, 3);
    if (!printed || !fed) showWriteFailedBox();
    YbPort_Flush(portHandle);
}

void Widget::on_btnPrintQRCode_clicked() {
    const QByteArray data = ui->plainTextEditQRCode->toPlainText().toUtf8();
    // Module sizes 1 to 8 dots and levels L, M, Q, H as 1 to 4, in list order.
    const int moduleSize = ui->cbxQRCodeUnitWidth->currentIndex() + 1;
    const int errorLevel = ui->cbxQRCodeErrorCorrectionLevel->currentIndex() + 1;
    YbPos_PrintQrCode(portHandle, moduleSize, errorLevel, data.constData());

    if (!YbPos_FeedLines(portHandle, 3)) showWriteFailedBox();
    YbPort_Flush(portHandle);
}

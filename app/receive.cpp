// The receive pane of the Cmd tab and the saving of received bytes.

#include <QFileDialog>
#include <QScrollBar>
#include <QTextCodec>
#include <algorithm>
#include <cstdlib>

#include "YbApi.h"
#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

const int kDisplayCacheChars = 4096;
// The most a port's ring holds.
const int kRingBytes = 16383;

QString hexText(const QByteArray& bytes) {
    char* buf = static_cast<char*>(std::malloc(3 * static_cast<std::size_t>(bytes.size()) + 1));
    if (!buf) return QString();
    bytesToHexText(bytes.constData(), bytes.size(), buf);
    QString text = QString::fromLatin1(buf);
    std::free(buf);
    return text;
}

int lengthToFirstZero(const QByteArray& bytes) {
    return static_cast<int>(qstrnlen(bytes.constData(), static_cast<uint>(bytes.size())));
}

}  // namespace

int bytesToHexText(const char* bytes, int count, char* out) {
    static const char digits[] = "0123456789ABCDEF";
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[n++] = digits[b >> 4];
        out[n++] = digits[b & 0x0F];
        out[n++] = ((i + 1) % 16 == 0 || i == count - 1) ? '\n' : ' ';
    }
    out[n++] = '\0';
    return n;
}

void onBytesReadCallback(const char* data, int len, void* user) {
    if (!data || len <= 0) return;
    emit static_cast<Widget*>(user)->signalForBytesReadedEvent(QByteArray(data, len));
}

void Widget::onBytesReaded(QByteArray bytes) {
    QString text;
    if (ui->radioButtonHexRecv->isChecked()) {
        text = hexText(bytes);
    } else if (ui->radioButtonUtf8Recv->isChecked()) {
        text = QString::fromUtf8(bytes.constData(), lengthToFirstZero(bytes));
    } else if (ui->radioButtonGbkRecv->isChecked()) {
        if (QTextCodec* gbk = QTextCodec::codecForName("GBK")) text = gbk->toUnicode(bytes);
    } else {
        text = QString::fromLocal8Bit(bytes.constData(), lengthToFirstZero(bytes));
    }

    const int cache = ui->comboBoxDisplayCache->currentIndex();
    if (cache == 0) {
        ui->plainTextEditRecvCmd->setPlainText(ui->plainTextEditRecvCmd->toPlainText() + text);
    } else if (cache == 1) {
        ui->plainTextEditRecvCmd->setPlainText(
            (ui->plainTextEditRecvCmd->toPlainText() + text).right(kDisplayCacheChars));
    }
    if (QScrollBar* bar = ui->plainTextEditRecvCmd->verticalScrollBar())
        bar->setValue(bar->maximum());

    if (ui->checkBoxSaveRecv->isChecked()) pendingSaveData.append(bytes);

    // The reader thread also stores the chunk in the port's ring; take as many bytes out
    // again so the ring does not fill with bytes already shown. A query on this thread may
    // have taken them out already, so take only what the ring holds, without waiting, and
    // leave the rest owing: bytes the reader has not stored yet go with the next chunk.
    undrainedBytes = std::min(undrainedBytes + bytes.size(), kRingBytes);
    const int dropped = YbPort_Discard(portHandle, undrainedBytes);
    undrainedBytes = dropped < 0 ? 0 : undrainedBytes - dropped;
}

void Widget::onSaveFileTimerTriggered() {
    if (!ui->checkBoxSaveRecv->isChecked() || pendingSaveData.isEmpty()) return;
    emit saveFileWorkController.doSaveData(ui->lineEditRecvSavePath->text(), pendingSaveData, 0);
    pendingSaveData.clear();
}

void Widget::onSaveDataFinished(QString, QByteArray data, qint64, bool result) {
    if (result)
        savedBytes += data.size();
    else
        failedBytes += data.size();
    QString label = tr("Saved Bytes: ") + "0x" + QString::number(savedBytes, 16);
    if (failedBytes != 0) label += tr("Save Failed: ") + "0x" + QString::number(failedBytes, 16);
    ui->labelSaveInfo->setText(label);
}

void Widget::startSaveFileTimer() {
    connect(&saveTimer, &QTimer::timeout, this, &Widget::onSaveFileTimerTriggered,
            Qt::UniqueConnection);
    saveTimer.setInterval(100);
    saveTimer.start();
}

void Widget::stopSaveFileTimer() {
    disconnect(&saveTimer, &QTimer::timeout, this, &Widget::onSaveFileTimerTriggered);
    saveTimer.stop();
}

void Widget::on_btnSelectRecvSavePath_clicked() {
    QString fileName =
        QFileDialog::getSaveFileName(this, QString(), ui->lineEditRecvSavePath->text());
    if (!fileName.isEmpty()) ui->lineEditRecvSavePath->setText(fileName);
}

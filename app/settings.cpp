// The values kept from one run to the next: the save options and the command-file paths.

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <array>

#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

// QSettings stores the values under this organization and application pair, so loadSettings and
// saveSettings must name the same two to meet.
const char* const kOrganization = "Velmor";
const char* const kApplication = "Tessuro";

// Orders the five command-file edits so that index i pairs with the key lineEditFile followed by i
// + 1, which both loops rely on.
std::array<QLineEdit*, 5> fileEdits(Ui::Widget* ui) {
    return {ui->lineEditFile1, ui->lineEditFile2, ui->lineEditFile3, ui->lineEditFile4,
            ui->lineEditFile5};
}

}  // namespace

QString defaultFileFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Falls back to the home folder when the platform reports no desktop folder or the path is not
    // an existing directory.
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop;
    return QDir::homePath();
}

void Widget::loadSettings() {
    QSettings settings(kOrganization, kApplication);
    ui->checkBoxSaveRecv->setChecked(settings.value("SaveRecv", false).toBool());
    ui->lineEditRecvSavePath->setText(
        settings.value("RecvSavePath", defaultFileFolder() + "/recv.bin").toString());
    const std::array<QLineEdit*, 5> edits = fileEdits(ui);
    for (int i = 0; i < 5; ++i)
        edits[i]->setText(
            settings.value(QString("lineEditFile%1").arg(i + 1), QString()).toString());
}

void Widget::saveSettings() {
    QSettings settings(kOrganization, kApplication);
    settings.setValue("SaveRecv", ui->checkBoxSaveRecv->isChecked());
    // Paths are trimmed on the way out, so surrounding spaces typed into an edit are never stored.
    settings.setValue("RecvSavePath", ui->lineEditRecvSavePath->text().trimmed());
    const std::array<QLineEdit*, 5> edits = fileEdits(ui);
    for (int i = 0; i < 5; ++i)
        settings.setValue(QString("lineEditFile%1").arg(i + 1), edits[i]->text().trimmed());
    // Writes the values out now rather than leaving it to when the settings object goes.
    settings.sync();
}

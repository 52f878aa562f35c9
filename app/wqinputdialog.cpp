/*
 * Builds the dialog from its designer form and keeps its two buttons; OK records acceptance before
 * closing, Cancel only closes.
 */
#include "wqinputdialog.h"

#include "ui_wqinputdialog.h"

WqInputDialog::WqInputDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::WqInputDialog), accepted(false) {
    ui->setupUi(this);
    btnOk = ui->btnOk;
    btnCancel = ui->btnCancel;
}

WqInputDialog::~WqInputDialog() {
    delete ui;
}

void WqInputDialog::on_btnOk_clicked() {
    accepted = true;
    close();
}

void WqInputDialog::on_btnCancel_clicked() {
    close();
}

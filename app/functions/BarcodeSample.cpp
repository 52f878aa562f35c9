// Choosing a barcode type puts that type's sample content into the barcode field.

#include "ui_widget.h"
#include "widget.h"

void Widget::on_cbxBarcodeType_currentIndexChanged(int index) {
    if (index >= 0 && index < barcodeSamples.size())
        ui->lineEditBarcode->setText(barcodeSamples[index]);
    else
        ui->lineEditBarcode->setText(QString());
}

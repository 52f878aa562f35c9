// The JSON sample print job of the JSON tab: built with cJSON when the sample list gets
// its first item, edited by the operator, sent as UTF-8 for the printer to interpret.

#include "JsonSample.h"

#include <cjson/cJSON.h>

#include <QPlainTextEdit>

#include "YbApi.h"
#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

// Appends a new item object to array and returns it, or null when it cannot be made.
cJSON* appendItem(cJSON* array) {
    cJSON* item = cJSON_CreateObject();
    if (item) cJSON_AddItemToArray(array, item);
    return item;
}

cJSON* addProp(cJSON* item) {
    cJSON* prop = cJSON_CreateObject();
    if (prop) cJSON_AddItemToObject(item, "itemProp", prop);
    return prop;
}

void addString(cJSON* object, const char* name, const QString& value) {
    cJSON_AddStringToObject(object, name, value.toUtf8().constData());
}

// The "itemProp" of text and logo items: alignment and the two magnifications.
void addAlignAndScale(cJSON* item, const QString& align, int mulW, int mulH) {
    cJSON* prop = addProp(item);
    if (!prop) return;
    addString(prop, "align", align);
    cJSON_AddNumberToObject(prop, "mulW", mulW);
    cJSON_AddNumberToObject(prop, "mulH", mulH);
}

}  // namespace

void addJsonTextItem(cJSON* array, const QString& content, const QString& align, int mulW,
                     int mulH) {
    cJSON* item = appendItem(array);
    if (!item) return;
    cJSON_AddStringToObject(item, "itemType", "text");
    addString(item, "itemContent", content);
    addAlignAndScale(item, align, mulW, mulH);
}

void addJsonLogoItem(cJSON* array, int logoNumber, const QString& align, int mulW, int mulH) {
    cJSON* item = appendItem(array);
    if (!item) return;
    cJSON_AddStringToObject(item, "itemType", "logo");
    cJSON_AddNumberToObject(item, "itemContent", logoNumber);
    addAlignAndScale(item, align, mulW, mulH);
}

void addJsonBarcodeItem(cJSON* array, const QString& content, const QString& align,
                        const QString& barType, const QString& barHri, int barW, int barH) {
    cJSON* item = appendItem(array);
    if (!item) return;
    cJSON_AddStringToObject(item, "itemType", "barcode");
    addString(item, "itemContent", content);
    cJSON* prop = addProp(item);
    if (!prop) return;
    addString(prop, "align", align);
    addString(prop, "barType", barType);
    addString(prop, "barHri", barHri);
    cJSON_AddNumberToObject(prop, "barW", barW);
    cJSON_AddNumberToObject(prop, "barH", barH);
}

void addJsonQRCodeItem(cJSON* array, const QString& content, const QString& align, int barW) {
    cJSON* item = appendItem(array);
    if (!item) return;
    cJSON_AddStringToObject(item, "itemType", "barcode");
    addString(item, "itemContent", content);
    cJSON* prop = addProp(item);
    if (!prop) return;
    addString(prop, "align", align);
    cJSON_AddStringToObject(prop, "barType", "QR");
    cJSON_AddNumberToObject(prop, "barW", barW);
}

QString buildJsonSampleText() {
    cJSON* root = cJSON_CreateObject();
    if (!root) return QString();
    cJSON* items = cJSON_CreateArray();
    if (!items) {
        cJSON_Delete(root);
        return QString();
    }
    cJSON_AddItemToObject(root, "items", items);

    addJsonLogoItem(items, 1, "center", 1, 1);
    addJsonTextItem(items, "结账单\n", "center", 2, 2);
    addJsonTextItem(items,
                    "服务台：1号\n收银员：2号\n桌号：3号\n序号：120#1\n时间：2020-12-07 15:39\n",
                    "left", 1, 1);
    // Dish, quantity from display column 20 (a Chinese character is two columns wide),
    // then unit price and amount right-aligned in four columns each.
    for (const char* dish : {"海鲜汤             1  78  78", "南瓜汤             1  58  58",
                             "法式焗蜗牛         1  88  88", "吞拿鱼尼斯沙拉     1  68  68",
                             "海鲜意粉           1  98  98", "罗西尼菲力牛排     1 188 188",
                             "草莓挞             1  32  32", "香煎三文鱼排配大虾 1 128 128"})
        addJsonTextItem(items, QString::fromUtf8(dish), "left", 1, 1);
    addJsonTextItem(items, "Total  ¥738\n\n", "right", 2, 2);
    addJsonTextItem(items, "谢谢惠顾\nxx省xx市xx区xx路xx号\n", "left", 1, 1);
    addJsonBarcodeItem(items, "No.000001", "center", "128", "down", 2, 60);
    addJsonQRCodeItem(items, "欢迎使用", "center", 4);
    addJsonLogoItem(items, 2, "center", 1, 1);

    QString text;
    if (char* printed = cJSON_Print(root)) {
        text = QString::fromUtf8(printed) + "\n";
        cJSON_free(printed);
    }
    cJSON_Delete(root);
    return text;
}

void Widget::on_cbxJsonSample_currentIndexChanged(int index) {
    if (index != 0) return;
    // Without a sample the editor keeps what it holds.
    const QString text = buildJsonSampleText();
    if (!text.isEmpty()) ui->plainTextEditJsonSample->setPlainText(text);
}

void Widget::on_btnPrintJsonSample_clicked() {
    const QByteArray bytes = ui->plainTextEditJsonSample->toPlainText().toUtf8();
    int n = YbPort_Write(portHandle, bytes.constData(), bytes.size(), 60000);
    if (n != bytes.size()) showWriteFailedBox();
    YbPort_Flush(portHandle);
}

#pragma once
// The JSON sample print job: an object whose "items" array lists text, logo, barcode and
// QR code items, each with "itemType", "itemContent" and "itemProp".

#include <QString>

struct cJSON;

void addJsonTextItem(cJSON* array, const QString& content, const QString& align, int mulW,
                     int mulH);
void addJsonLogoItem(cJSON* array, int logoNumber, const QString& align, int mulW, int mulH);
void addJsonBarcodeItem(cJSON* array, const QString& content, const QString& align,
                        const QString& barType, const QString& barHri, int barW, int barH);
void addJsonQRCodeItem(cJSON* array, const QString& content, const QString& align, int barW);

// The formatted sample text with one closing line feed, or the empty text when it cannot
// be built.
QString buildJsonSampleText();

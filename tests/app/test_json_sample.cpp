// The JSON sample: its text, the editor at start and sending it.

#include <cjson/cJSON.h>

#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "YbApi.h"
#include "functions/JsonSample.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::fileBytes;
using tessuro::test::makeWindow;

namespace {

// Returns the member's string value decoded as UTF-8. A missing member, or one of another type,
// gives the text "<not a string>", so a failed QCOMPARE shows that text rather than an empty
// string.
QString str(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? QString::fromUtf8(item->valuestring) : QString("<not a string>");
}

// Returns -1 for a missing or non-number member; every value compared against it is positive, so
// that case always fails the comparison.
double num(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsNumber(item) ? item->valuedouble : -1;
}

// Walks the child list in document order, so comparing its result checks the order of the members
// as well as their names.
QStringList memberNames(const cJSON* object) {
    QStringList names;
    for (const cJSON* c = object->child; c; c = c->next)
        names << c->string;
    return names;
}

// The sample's sixteen items, in order, each as compact JSON: every member, its order,
// its type and its value.
const char* const kSampleItems[] = {
    R"({"itemType":"logo","itemContent":1,"itemProp":{"align":"center","mulW":1,"mulH":1}})",
    R"({"itemType":"text","itemContent":"结账单\n","itemProp":{"align":"center","mulW":2,"mulH":2}})",
    R"({"itemType":"text","itemContent":"服务台：1号\n收银员：2号\n桌号：3号\n序号：120#1\n时间：2020-12-07 15:39\n","itemProp":{"align":"left","mulW":1,"mulH":1}})",
    R"({"itemType":"text","itemContent":"海鲜汤             1  78  78","itemProp":{"align":"left","mulW":1,"mulH":1}})",
    R"({"itemType":"text","itemContent":"南瓜汤             1  58  58","itemProp":{"align":"left","mulW":1,"mulH":1}})",
    R"({"itemType":"text","itemContent":"法式焗蜗牛         1  88  88","itemProp":{"align":"left","mulW":1,"mulH":1}})",
    R"({"itemType":"text","itemContent":"吞拿鱼尼斯沙拉     1  68  68","itemProp":{"align":"left","mulW":1,"mulH":1}})",
    R"({"itemType":"text","itemContent":"海鲜意粉           1  98  98","itemProp":{"align":"left","mulW":1,"mulH":1}})",
    R"({"itemType":"text","itemContent":"罗西尼菲力牛排     1 188 188","itemProp":{"align":"left","mulW":1,"mulH":1}})",
    R"({"itemType":"text","itemContent":"草莓挞             1  32  32","itemProp":{"align":"left","mulW":1,"mulH":1}})",
    R"({"itemType":"text","itemContent":"香煎三文鱼排配大虾 1 128 128","itemProp":{"align":"left","mulW":1,"mulH":1}})",
    R"({"itemType":"text","itemContent":"Total  ¥738\n\n","itemProp":{"align":"right","mulW":2,"mulH":2}})",
    R"({"itemType":"text","itemContent":"谢谢惠顾\nxx省xx市xx区xx路xx号\n","itemProp":{"align":"left","mulW":1,"mulH":1}})",
    R"({"itemType":"barcode","itemContent":"No.000001","itemProp":{"align":"center","barType":"128","barHri":"down","barW":2,"barH":60}})",
    R"({"itemType":"barcode","itemContent":"欢迎使用","itemProp":{"align":"center","barType":"QR","barW":4}})",
    R"({"itemType":"logo","itemContent":2,"itemProp":{"align":"center","mulW":1,"mulH":1}})",
};

}  // namespace

// Checks what buildJsonSampleText produces, that the window's editor starts with it, and what the
// send button writes to a port.
class JsonSampleTest : public QObject {
    Q_OBJECT

private slots:
    void sampleStructure();
    void sampleItems();
    void sampleText();
    void editorHoldsSampleAtStart();
    void sendsEditedTextAsUtf8();
};

// Parses the sample and checks its shape, item kinds and chosen members, then adds up the dish
// amounts.
void JsonSampleTest::sampleStructure() {
    const QByteArray text = buildJsonSampleText().toUtf8();
    cJSON* root = cJSON_Parse(text.constData());
    QVERIFY(root);
    QCOMPARE(memberNames(root), QStringList{"items"});
    const cJSON* items = cJSON_GetObjectItemCaseSensitive(root, "items");
    QCOMPARE(cJSON_GetArraySize(items), 16);

    QStringList kinds;
    int total = 0;
    for (const cJSON* item = items->child; item; item = item->next) {
        QCOMPARE(memberNames(item), (QStringList{"itemType", "itemContent", "itemProp"}));
        kinds << str(item, "itemType");
        const cJSON* prop = cJSON_GetObjectItemCaseSensitive(item, "itemProp");
        const QString content = str(item, "itemContent");
        // A dish line is a text item with exactly the members align, mulW and mulH whose content
        // has no trailing line feed; its last space-separated field is the amount, e.g. "78" from
        // "海鲜汤 … 1  78  78". The eight dishes give 78+58+88+68+98+188+32+128 = 738. The title,
        // header, total and closing lines all end in a line feed, so they are left out.
        if (kinds.last() == "text" && memberNames(prop) == QStringList{"align", "mulW", "mulH"} &&
            !content.endsWith('\n'))
            total += content.section(' ', -1).toInt();  // a dish line's amount
    }
    QCOMPARE(kinds,
             (QStringList{"logo", "text", "text", "text", "text", "text", "text", "text", "text",
                          "text", "text", "text", "text", "barcode", "barcode", "logo"}));
    QCOMPARE(total, 738);

    const cJSON* logo = cJSON_GetArrayItem(items, 0);
    QVERIFY(cJSON_IsNumber(cJSON_GetObjectItemCaseSensitive(logo, "itemContent")));
    QCOMPARE(num(logo, "itemContent"), 1.0);
    // Index 15 is the closing logo, whose content is the number 2.
    QCOMPARE(num(cJSON_GetArrayItem(items, 15), "itemContent"), 2.0);

    const cJSON* title = cJSON_GetArrayItem(items, 1);
    QCOMPARE(str(title, "itemContent"), QString("结账单\n"));
    const cJSON* titleProp = cJSON_GetObjectItemCaseSensitive(title, "itemProp");
    QCOMPARE(str(titleProp, "align"), QString("center"));
    QCOMPARE(num(titleProp, "mulW"), 2.0);

    const cJSON* barcode = cJSON_GetArrayItem(items, 13);
    QCOMPARE(str(barcode, "itemContent"), QString("No.000001"));
    const cJSON* barProp = cJSON_GetObjectItemCaseSensitive(barcode, "itemProp");
    QCOMPARE(memberNames(barProp), (QStringList{"align", "barType", "barHri", "barW", "barH"}));
    QCOMPARE(str(barProp, "barType"), QString("128"));
    QCOMPARE(str(barProp, "barHri"), QString("down"));
    QCOMPARE(num(barProp, "barH"), 60.0);

    const cJSON* qr = cJSON_GetArrayItem(items, 14);
    QCOMPARE(str(qr, "itemContent"), QString("欢迎使用"));
    const cJSON* qrProp = cJSON_GetObjectItemCaseSensitive(qr, "itemProp");
    QCOMPARE(memberNames(qrProp), (QStringList{"align", "barType", "barW"}));
    QCOMPARE(str(qrProp, "barType"), QString("QR"));
    QCOMPARE(num(qrProp, "barW"), 4.0);

    // Index 11 is the twelfth item, the right-aligned total line.
    const cJSON* total12 = cJSON_GetArrayItem(items, 11);
    QCOMPARE(str(total12, "itemContent"), QString("Total  ¥738\n\n"));
    QCOMPARE(str(cJSON_GetObjectItemCaseSensitive(total12, "itemProp"), "align"), QString("right"));
    cJSON_Delete(root);
}

// Prints each item back as compact JSON and compares it with kSampleItems. This catches any change
// to a member's order, type or value that the structural checks miss.
void JsonSampleTest::sampleItems() {
    const QByteArray text = buildJsonSampleText().toUtf8();
    cJSON* root = cJSON_Parse(text.constData());
    QVERIFY(root);
    const cJSON* items = cJSON_GetObjectItemCaseSensitive(root, "items");
    QStringList actual;
    // If "items" is missing, the loop runs zero times and the size comparison below fails without
    // a crash.
    for (const cJSON* item = items ? items->child : nullptr; item; item = item->next) {
        char* compact = cJSON_PrintUnformatted(item);
        actual << QString::fromUtf8(compact);
        cJSON_free(compact);
    }
    cJSON_Delete(root);
    QStringList expected;
    for (const char* item : kSampleItems)
        expected << QString::fromUtf8(item);
    // The sizes are compared first, so that the indexed loop stays inside both lists.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(actual[i], expected[i]);
}

// Checks the formatted text itself, which parsing cannot see: its escapes, its indentation and how
// the dish lines are padded.
void JsonSampleTest::sampleText() {
    const QString text = buildJsonSampleText();
    QVERIFY(text.endsWith("}\n"));
    // Line feeds inside the strings are escaped; Chinese stays as it is.
    QVERIFY(text.contains("\"结账单\\n\""));
    QVERIFY(!text.contains("\\u"));
    // The tab after the colon is how the formatted output separates a key from its value.
    QVERIFY(text.contains("\"itemContent\":\t1,"));
    // Every dish's quantity starts at display column 20.
    for (const QString& dish :
         {QString("海鲜汤             1  78  78"), QString("香煎三文鱼排配大虾 1 128 128")}) {
        QVERIFY(text.contains("\"" + dish + "\""));
        // Counts display width up to and including the space before " 1 ", with a non-ASCII
        // character taking 2 columns. For example, "香煎三文鱼排配大虾" is 9×2 = 18, plus 1 space = 19;
        // "海鲜汤" is 3×2 = 6, plus 13 spaces = 19.
        int columns = 0;
        for (QChar c : dish.left(dish.indexOf(" 1 ") + 1))
            columns += c.unicode() > 0x7F ? 2 : 1;
        QCOMPARE(columns, 19);
    }
}

// Needs a window, so it runs only where the private network requirement is met.
void JsonSampleTest::editorHoldsSampleAtStart() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    QCOMPARE(w->ui->plainTextEditJsonSample->toPlainText(), buildJsonSampleText());
    // Only the first sample is built; another index leaves the editor alone.
    w->ui->plainTextEditJsonSample->setPlainText("edited");
    // Calls the slot by name; invokeMethod returns false if no slot with that name and signature
    // exists, so a renamed slot fails here.
    QVERIFY(
        QMetaObject::invokeMethod(w.get(), "on_cbxJsonSample_currentIndexChanged", Q_ARG(int, 1)));
    QCOMPARE(w->ui->plainTextEditJsonSample->toPlainText(), QString("edited"));
}

// Sends through a file port in a temporary directory, so the exact bytes written can be read back.
void JsonSampleTest::sendsEditedTextAsUtf8() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    QTemporaryDir dir;
    const QString path = dir.filePath("json.bin");
    auto w = makeWindow();
    tessuro::test::ModalAnswerer answerer;
    // The port takes the path as local 8-bit bytes, not as UTF-8.
    w->portHandle = YbPort_OpenFile(path.toLocal8Bit().constData());
    QVERIFY(w->portHandle);
    w->ui->plainTextEditJsonSample->setPlainText("{\"items\":[\"你好\"]}\n");
    QTest::mouseClick(w->ui->btnPrintJsonSample, Qt::LeftButton);
    // Closes the port before the file is read back.
    YbPort_Close(w->portHandle);
    w->portHandle = nullptr;
    // An empty message-box list means the send showed no error.
    QVERIFY(answerer.messageBoxes.isEmpty());
    // The edited text is what goes out, not the built sample, encoded as UTF-8 byte for byte,
    // including the trailing line feed.
    QCOMPARE(fileBytes(path), QString("{\"items\":[\"你好\"]}\n").toUtf8());
}

// Creates the application object and runs the private slots in the order they are declared.
QTEST_MAIN(JsonSampleTest)
#include "test_json_sample.moc"

// The window's form right after setupUi, the parameter dialog, the translation and the
// embedded resources.

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QTabWidget>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QtTest>

#include "AppTestSupport.h"
#include "ui_widget.h"
#include "ui_wqinputdialog.h"
#include "wqinputdialog.h"

using tessuro::test::ChineseTranslation;

// Each slot builds its own host widget and Ui::Widget (or dialog), so no case depends on another's
// state. Each *_data slot feeds rows to the slot of the same name without the suffix.
class FormTest : public QObject {
    Q_OBJECT

private slots:
    void formRightAfterSetup();
    void formPlacesControls_data();
    void formPlacesControls();
    void formTextsAndDefaults();
    void dialogForm();
    void dialogButtons_data();
    void dialogButtons();
    void translationShowsChinese_data();
    void translationShowsChinese();
    void translationSourceHoldsTheThreeContexts();
    void resources();
    void everyCharacterHasAFont();
};

// Only setupUi runs here, so every expectation is the generated form's own state, before any
// window code fills lists or changes checks.
void FormTest::formRightAfterSetup() {
    QWidget host;
    Ui::Widget ui;
    ui.setupUi(&host);

    QCOMPARE(host.objectName(), QString("Widget"));
    QCOMPARE(host.size(), QSize(576, 600));
    QCOMPARE(host.windowTitle(), QString("Widget"));

    const QStringList pages = {"tabContentNormal", "tabContentText",  "tabContentBarcode",
                               "tabContentQRCode", "tabContentImage", "tabContentUserKanji",
                               "tabContentJson",   "tabContentCmd",   "tabContentBarcodeLabel",
                               "tabContentFile"};
    // The count is compared first: if the form had fewer pages, widget(i) would return null in the
    // loop below and the objectName call would crash instead of failing.
    QCOMPARE(ui.tabWidgetContent->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(ui.tabWidgetContent->widget(i)->objectName(), pages[i]);
    // The current page is the last of the ten listed, not the first.
    QCOMPARE(ui.tabWidgetContent->currentWidget(), ui.tabContentFile);

    QVERIFY(ui.rbUsb->isChecked());
    QVERIFY(!ui.rbTcp->isChecked());
    QVERIFY(!ui.rbCom->isChecked());
    QVERIFY(ui.rbTextAlignmentLeft->isChecked());
    QVERIFY(ui.checkBoxTextPrintOptionCutPaper->isChecked());

    // Every list is empty but the vendor/product-id one.
    for (QComboBox* combo : host.findChildren<QComboBox*>()) {
        // Skipped because it is the one list the form fills itself; it is checked on its own just
        // below.
        if (combo == ui.cbxUsbVidPid) continue;
        QVERIFY2(combo->count() == 0, qPrintable(combo->objectName()));
    }
    QCOMPARE(ui.cbxUsbVidPid->count(), 3);
    // Each of the three entries must be two four-digit upper-case hex numbers, each with a 0x
    // prefix, joined by a comma with no space.
    const QRegularExpression vidPid("^0x[0-9A-F]{4},0x[0-9A-F]{4}$");
    for (int i = 0; i < 3; ++i)
        QVERIFY(vidPid.match(ui.cbxUsbVidPid->itemText(i)).hasMatch());
    // These eight lists accept typed-in values. The baud-rate list only offers its entries.
    for (QComboBox* combo : {ui.cbxDriverPort, ui.cbxNetPrinterIP, ui.cbxComPort, ui.cbxUsbPort,
                             ui.cbxUsbVidPid, ui.cbxLptPort, ui.cbxBt2Address, ui.cbxBt4Address})
        QVERIFY2(combo->isEditable(), qPrintable(combo->objectName()));
    QVERIFY(!ui.cbxComBaudrate->isEditable());

    // The nine format radios share one parent, so checking the send radio last unchecked
    // the receive radio.
    const QList<QRadioButton*> formats = {
        ui.radioButtonHexRecv,  ui.radioButtonAsciiRecv, ui.radioButtonGbkRecv,
        ui.radioButtonUtf8Recv, ui.radioButtonHexSend,   ui.radioButtonAsciiSend,
        ui.radioButtonGbkSend,  ui.radioButtonUtf8Send,  ui.radioButtonDecSend};
    for (QRadioButton* r : formats) {
        QCOMPARE(r->parentWidget(), ui.tabContentCmd);
        // Exactly one of the nine is checked, the hex send radio; any other checked state fails
        // here.
        QCOMPARE(r->isChecked(), r == ui.radioButtonHexSend);
    }
    // The ten port radios form one exclusive set inside the port selection.
    for (QRadioButton* r : {ui.rbDriver, ui.rbTcp, ui.rbCom, ui.rbUsb, ui.rbUsbVidPid, ui.rbLpt,
                            ui.rbBt2, ui.rbListenBt2, ui.rbBt4, ui.rbFile})
        QCOMPARE(r->parentWidget(), ui.groupBoxEnumSelectPort);
}

void FormTest::formPlacesControls_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("object");
    // For example, {9, 0, 1, 1} is row 9, column 0, spanning one row and one column.
    QTest::addColumn<QList<int>>("place");  // row, column, row span, column span

    QTest::newRow("rbDriver") << "gridLayout"
                              << "rbDriver" << QList<int>{0, 0, 1, 1};
    QTest::newRow("rbFile") << "gridLayout"
                            << "rbFile" << QList<int>{9, 0, 1, 1};
    // This row names a nested layout, not a widget; the lookup in formPlacesControls accepts both.
    QTest::newRow("listen row") << "gridLayout"
                                << "horizontalLayout_7" << QList<int>{7, 0, 1, 2};
    QTest::newRow("image file") << "gridLayout_3"
                                << "lineEditImageFile" << QList<int>{0, 1, 1, 4};
    QTest::newRow("bank height label") << "gridLayout_3"
                                       << "labelImagePrintBankHeight" << QList<int>{2, 0, 1, 1};
    QTest::newRow("image height edit") << "gridLayout_3"
                                       << "lineEditImagePrintHeight" << QList<int>{1, 4, 1, 1};
    QTest::newRow("print image") << "gridLayout_3"
                                 << "btnPrintImage" << QList<int>{5, 0, 1, 5};
    QTest::newRow("ratio") << "gridLayout_3"
                           << "btnCaculateCompressionRatio" << QList<int>{6, 0, 1, 5};
    QTest::newRow("kanji code") << "gridLayout_4"
                                << "lineEditImageKanjiCode" << QList<int>{1, 1, 1, 1};
    QTest::newRow("print kanji") << "gridLayout_4"
                                 << "btnPrintUserKanjiImage" << QList<int>{3, 0, 1, 2};
    QTest::newRow("label content")
        << "gridLayout_2"
        << "lineEditBarcodeLabelTabBarcodeContent" << QList<int>{2, 1, 1, 1};
    QTest::newRow("label print") << "gridLayout_2"
                                 << "btnBarcodeLabelTabPrintBarcode" << QList<int>{3, 0, 1, 4};
    QTest::newRow("send file 5") << "gridLayout_5"
                                 << "btnSendFile5" << QList<int>{4, 0, 1, 1};
    QTest::newRow("file edit 3") << "gridLayout_5"
                                 << "lineEditFile3" << QList<int>{2, 2, 1, 1};
}

// Scans the named grid's items one by one and finds the item whose widget or nested layout has the
// given object name. Spacer items give neither and are skipped. If several items matched, the last
// index would be kept. getItemPosition then turns that item index into its cell and spans.
void FormTest::formPlacesControls() {
    QFETCH(QString, layout);
    QFETCH(QString, object);
    QFETCH(QList<int>, place);
    QWidget host;
    Ui::Widget ui;
    ui.setupUi(&host);
    auto* grid = host.findChild<QGridLayout*>(layout);
    QVERIFY(grid);
    int found = -1;
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem* item = grid->itemAt(i);
        // Both sides are cast to QObject* so the conditional operator has one type; QWidget* and
        // QLayout* have no common pointer type of their own.
        QObject* o = item->widget() ? static_cast<QObject*>(item->widget())
                                    : static_cast<QObject*>(item->layout());
        if (o && o->objectName() == object) found = i;
    }
    QVERIFY2(found >= 0, qPrintable(object));
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(found, &row, &column, &rowSpan, &columnSpan);
    QCOMPARE((QList<int>{row, column, rowSpan, columnSpan}), place);
}

// No translator is installed here, so every text is the form's untranslated source text.
void FormTest::formTextsAndDefaults() {
    QWidget host;
    Ui::Widget ui;
    ui.setupUi(&host);
    QCOMPARE(ui.rbUsb->text(), QString("USB"));
    QCOMPARE(ui.rbUsbVidPid->text(), QString("USB"));
    QCOMPARE(ui.lineEditTcpPort->text(), QString("9100"));
    QCOMPARE(ui.lineEditImagePrintBankHeight->text(), QString("24"));
    QCOMPARE(ui.lineEditImageKanjiCode->text(), QString("0xFEA1"));
    QCOMPARE(ui.lineEditBarcodeLabelTabPaperWidth->text(), QString("108"));
    QCOMPARE(ui.lineEditBarcodeLabelTabPaperHeight->text(), QString("15"));
    QCOMPARE(ui.lineEditBarcodeLabelTabBarcodeCountPerRow->text(), QString("4"));
    QCOMPARE(ui.lineEditBarcodeLabelTabBarcodeInterval->text(), QString("2"));
    QCOMPARE(ui.lineEditBarcodeLabelTabBarcodeContent->text(), QString("111111000001"));
    QCOMPARE(ui.lineEditBarcodeLabelTabBarcodeCount->text(), QString("2"));
    QCOMPARE(ui.btnCaculateCompressionRatio->text(), QString("Caculate Compression Ratio"));
    // Index 6 is the seventh page, tabContentJson in the order checked above.
    QCOMPARE(ui.tabWidgetContent->tabText(6), QString("Json"));
    QVERIFY(ui.labelSaveInfo->text().isEmpty());
    QCOMPARE(ui.plainTextEditQRCode->toPlainText(),
             QString("0123456789\nabcdefghijklmnopqrstuvwxyz\nABCDEFGHIJKLMNOPQRSTUVWXYZ"));

    // Eleven sample lines and a closing empty paragraph, in 16-point type.
    const QStringList lines = ui.textEdit->toPlainText().split('\n');
    // Eleven text lines plus the empty last paragraph give 12 parts after the split. This matches
    // the block count checked below.
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines[0], QString("0123456789"));
    QCOMPARE(lines[9], QString("一二三四五六七八九十"));
    QVERIFY(lines[10].startsWith("한세계를"));
    QVERIFY(lines[11].isEmpty());
    QTextCursor cursor(ui.textEdit->document());
    // charFormat reports the format of the character before the cursor. One step forward therefore
    // reads the format of the first sample character.
    cursor.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(cursor.charFormat().fontPointSize(), 16.0);
    QCOMPARE(ui.textEdit->document()->blockCount(), 12);

    QCOMPARE(ui.plainTextEditJsonSample->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(ui.plainTextEditJsonSample->tabStopDistance(), 20.0);
    QCOMPARE(ui.btnOpenPort->minimumSize(), QSize(0, 30));
    QCOMPARE(ui.btnSendFile1->minimumSize(), QSize(0, 28));
    QCOMPARE(ui.groupBoxFunctionTest->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(ui.cbxNetPrinterIP->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(ui.labelImagePrintBankHeight->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(ui.lineEditImagePrintWidth->alignment(), Qt::AlignCenter);
}

// The dialog is built directly, so its constructor runs as well as its form. accepted starts
// false, and the public btnOk and btnCancel pointers must be the form's own buttons.
void FormTest::dialogForm() {
    WqInputDialog dialog;
    QCOMPARE(dialog.objectName(), QString("WqInputDialog"));
    QCOMPARE(dialog.size(), QSize(400, 300));
    QCOMPARE(dialog.windowTitle(), QString("Dialog"));
    QVERIFY(!dialog.accepted);
    QCOMPARE(dialog.btnOk, dialog.ui->btnOk);
    QCOMPARE(dialog.btnCancel, dialog.ui->btnCancel);
    QCOMPARE(dialog.btnOk->geometry(), QRect(70, 250, 100, 30));
    QCOMPARE(dialog.btnCancel->geometry(), QRect(220, 250, 100, 30));
    QCOMPARE(dialog.btnOk->text(), QString("OK"));
    QCOMPARE(dialog.btnCancel->text(), QString("CANCEL"));
}

// The three ways to end the dialog: its two buttons and closing the window. Only OK sets accepted.
void FormTest::dialogButtons_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("OK") << "ok" << true;
    QTest::newRow("CANCEL") << "cancel" << false;
    QTest::newRow("window close") << "close" << false;
}

void FormTest::dialogButtons() {
    QFETCH(QString, how);
    QFETCH(bool, accepted);
    WqInputDialog dialog;
    // Moved by the user, the buttons still end the dialog.
    dialog.btnOk->setGeometry(20, 140, 90, 30);
    // A zero timer fires only once exec has started its event loop, so the click or close happens
    // while the dialog is modal.
    QTimer::singleShot(0, &dialog, [&] {
        if (how == "ok")
            dialog.btnOk->click();
        else if (how == "cancel")
            dialog.btnCancel->click();
        else
            dialog.close();
    });
    // The callback closes any widget it is given, so that a second modal window cannot leave exec
    // waiting forever.
    tessuro::test::ModalAnswerer safety([](QWidget* w) { w->close(); });
    const int result = dialog.exec();
    // exec returns Rejected on every path, OK included. The outcome can therefore be read only
    // from the accepted field.
    QCOMPARE(result, int(QDialog::Rejected));  // the same for every way out
    QCOMPARE(dialog.accepted, accepted);
}

// Rows marked untranslated expect the source text to survive with the Chinese translation loaded.
void FormTest::translationShowsChinese_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::newRow("PRN") << "rbDriver"
                         << "驱动";
    QTest::newRow("TCP") << "rbTcp"
                         << "网口";
    QTest::newRow("EnumPort") << "btnEnumPort"
                              << "枚举端口";
    QTest::newRow("label") << "label"
                           << "纸张宽度（毫米）";
    QTest::newRow("file button") << "btnSendFile4"
                                 << "发送文件4";
    QTest::newRow("USB untranslated") << "rbUsb"
                                      << "USB";
    QTest::newRow("BT2 untranslated") << "rbBt2"
                                      << "BT2";
    QTest::newRow("BT4 untranslated") << "rbBt4"
                                      << "BT4";
    QTest::newRow("HEX untranslated") << "radioButtonHexRecv"
                                      << "HEX";
    QTest::newRow("DEC untranslated") << "radioButtonDecSend"
                                      << "DEC";
}

void FormTest::translationShowsChinese() {
    QFETCH(QString, object);
    QFETCH(QString, text);
    // The translation is loaded before setupUi because the generated setupUi reads its texts
    // through translate at that moment. A translator loaded later would leave the English texts in
    // place.
    ChineseTranslation chinese;
    QVERIFY(chinese.loaded);
    QWidget host;
    Ui::Widget ui;
    ui.setupUi(&host);
    // The name is looked up both as a button and as a label; if both were found, the button's text
    // would be compared.
    auto* button = host.findChild<QAbstractButton*>(object);
    auto* label = host.findChild<QLabel*>(object);
    QVERIFY(button || label);
    QCOMPARE(button ? button->text() : label->text(), text);

    // These hold in every row: the group title stays in English, some tab titles change and others
    // do not, and the port number is not a translatable text.
    QCOMPARE(ui.groupBoxEnumSelectPort->title(), QString("Select Port"));
    QCOMPARE(ui.tabWidgetContent->tabText(0), QString("常用"));
    QCOMPARE(ui.tabWidgetContent->tabText(6), QString("Json"));
    QCOMPARE(ui.tabWidgetContent->tabText(9), QString("文件"));
    QCOMPARE(ui.lineEditTcpPort->text(), QString("9100"));
    QCOMPARE(QCoreApplication::translate("Widget", "No Limit"), QString("无限制"));
    QCOMPARE(QCoreApplication::translate("Widget", "Saved Bytes: "), QString("已存储字节数: "));
    // QObject::tr looks the text up in the QObject context, one of the three contexts counted in
    // the next test.
    QCOMPARE(QObject::tr("LabelMode_76mmx130mmSampleTicket1"),
             QString("76mmx130mm标签1（大字测试）"));
    // This message is marked unfinished in the source (counted below), so the lookup falls back to
    // the source text.
    QCOMPARE(QObject::tr("UnicodeTest"), QString("UnicodeTest"));
    WqInputDialog dialog;
    QCOMPARE(dialog.btnOk->text(), QString("确定"));
    QCOMPARE(dialog.btnCancel->text(), QString("取消"));
    // The title stays English because its message is also unfinished, as the count below shows.
    QCOMPARE(dialog.windowTitle(), QString("Dialog"));
}

// Streams the translation source as XML. Each <name> element sets the current context, and each
// <message> or unfinished <translation> after it counts under that context. A message with no
// context name before it would count under an empty key, which the size check then rejects.
void FormTest::translationSourceHoldsTheThreeContexts() {
    QFile file(TESSURO_TRANSLATION_SOURCE);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QMap<QString, int> messages;
    QMap<QString, int> unfinished;
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        // readElementText consumes the element up to its end tag, so the next readNext starts
        // after the name.
        if (xml.name() == QLatin1String("name")) context = xml.readElementText();
        if (xml.name() == QLatin1String("message")) ++messages[context];
        if (xml.name() == QLatin1String("translation") &&
            xml.attributes().value("type") == QLatin1String("unfinished"))
            ++unfinished[context];
    }
    QVERIFY(!xml.hasError());
    QCOMPARE(messages.value("Widget"), 103);
    QCOMPARE(messages.value("QObject"), 49);
    QCOMPARE(messages.value("WqInputDialog"), 3);
    // Exactly three contexts: any fourth context name would make the size 4.
    QCOMPARE(messages.size(), 3);
    QCOMPARE(unfinished.value("QObject"), 1);        // "UnicodeTest"
    QCOMPARE(unfinished.value("WqInputDialog"), 1);  // "Dialog"
}

void FormTest::resources() {
    struct Picture {
        const char* path;
        QSize size;
    };
    // All three pictures must load as 1 bit per pixel, as well as have the given size.
    for (const Picture& p : {Picture{":/RasterImage/blackwhite.png", QSize(384, 558)},
                             Picture{":/UserKanji24x24/3.bmp", QSize(24, 24)},
                             Picture{":/RasterImage/logo_02.bmp", QSize(160, 160)}}) {
        QImage image(p.path);
        QVERIFY2(!image.isNull(), p.path);
        QCOMPARE(image.size(), p.size);
        QCOMPARE(image.depth(), 1);
    }
    QImage arrow(":/icons/downarrow.png");
    QCOMPARE(arrow.size(), QSize(32, 32));
    QVERIFY(arrow.hasAlphaChannel());
    QFile style(":/styles/combobox.qss");
    QVERIFY(style.open(QIODevice::ReadOnly));
    // The combo-box style sheet refers to the arrow by its resource path, so the sheet and the
    // picture must be in the same resources.
    QVERIFY(style.readAll().contains("url(:/icons/downarrow.png)"));
    // addApplicationFont returns -1 when the font cannot be loaded, and an id of 0 or more
    // otherwise.
    QVERIFY(QFontDatabase::addApplicationFont(":/fonts/songti.ttf") >= 0);
}

void FormTest::everyCharacterHasAFont() {
    // The sample lines and every text of the form as the Chinese window shows them: some
    // font on this machine must draw each character, or it shows as a box or not at all.
    ChineseTranslation chinese;
    QVERIFY(chinese.loaded);
    QWidget host;
    Ui::Widget ui;
    ui.setupUi(&host);
    // Only texts shown after the translation is loaded are gathered: sample lines, labels,
    // buttons, line edits, group titles and tab titles.
    QString texts = ui.textEdit->toPlainText() + ui.plainTextEditQRCode->toPlainText();
    for (QLabel* l : host.findChildren<QLabel*>())
        texts += l->text();
    for (QAbstractButton* b : host.findChildren<QAbstractButton*>())
        texts += b->text();
    for (QLineEdit* e : host.findChildren<QLineEdit*>())
        texts += e->text();
    for (QGroupBox* g : host.findChildren<QGroupBox*>())
        texts += g->title();
    for (int i = 0; i < ui.tabWidgetContent->count(); ++i)
        texts += ui.tabWidgetContent->tabText(i);

    QList<QRawFont> fonts;
    // Every installed family is turned into a raw font. Families that give no valid raw font are
    // dropped and cannot count as covering a character.
    for (const QString& family : QFontDatabase().families()) {
        const QRawFont font = QRawFont::fromFont(QFont(family));
        if (font.isValid()) fonts << font;
    }
    QStringList missing;
    // toUcs4 yields whole code points, so characters outside the 16-bit range are checked as one
    // value and not as two surrogate halves.
    for (const uint c : texts.toUcs4()) {
        // Spaces, line ends and control characters draw nothing and need no font.
        if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control) continue;
        bool found = false;
        for (const QRawFont& font : fonts)
            found = found || font.supportsCharacter(c);
        // The code point is padded to at least four hex digits and upper-cased: 0x41 becomes
        // "U+0041".
        const QString name = QString("U+%1").arg(c, 4, 16, QChar('0')).toUpper();
        // Each missing code point is listed once, however often it occurs in the texts.
        if (!found && !missing.contains(name)) missing << name;
    }
    QVERIFY2(missing.isEmpty(), qPrintable("no installed font draws " + missing.join(' ')));
}

// QTEST_MAIN supplies main() and the application object the widgets need. The moc include is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(FormTest)
#include "test_form.moc"

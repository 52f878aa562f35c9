// The function-test catalogue, its groups and the dispatch from the two lists.

#include <QListWidget>
#include <QtTest>
#include <set>

#include "AppTestSupport.h"
#include "functions/FunctionTestCatalogue.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::makeWindow;

namespace {

void* g_lastHandle = nullptr;
int g_calls = 0;

int recordingTest(void* handle) {
    g_lastHandle = handle;
    ++g_calls;
    return 12345;  // never looked at
}

QStringList rows(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Clicks a row as the user would, through the list's own signal.
void clickRow(QListWidget* list, int row) {
    list->setCurrentRow(row);
    emit list->itemClicked(list->item(row));
}

// Points every entry of every group at the recording test.
void recordAll(Widget* w) {
    for (FunctionTestGroup& g : w->functionTestGroups)
        for (auto it = g.funcs.begin(); it != g.funcs.end(); ++it)
            it.value() = recordingTest;
}

}  // namespace

class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void catalogueHoldsEightGroups();
    void unicodeEntries();
    void folding();
    void groupClickListsEntries();
    void entryClickRunsItsTest();
    void singleEntryGroupRunsAtOnce();
    void translatedNamesStillDispatch();
};

void CatalogueTest::init() {
    g_lastHandle = nullptr;
    g_calls = 0;
}

void CatalogueTest::catalogueHoldsEightGroups() {
    const QList<FunctionTestEntry> entries = buildFunctionTestEntries();
    QCOMPARE(entries.size(), 204);
    const QList<FunctionTestGroup> groups = groupFunctionTestEntries(entries);
    QStringList names;
    QList<int> counts;
    for (const FunctionTestGroup& g : groups) {
        names << g.name;
        counts << g.names.size();
        QCOMPARE(g.funcs.size(), g.names.size());  // names are distinct within a group
        for (const QString& n : g.names)
            QVERIFY(g.funcs.value(n) != nullptr);
    }
    QCOMPARE(names, (QStringList{"Basic", "Query", "Hardware", "BlackMark", "LabelMode",
                                 "PrintTicket", "PrintFile", "UnicodeTest"}));
    QCOMPARE(counts, (QList<int>{3, 4, 9, 9, 4, 13, 2, 160}));
    QCOMPARE(groups[2].names.mid(0, 3), (QStringList{"KickOutDrawer1", "KickOutDrawer2", "Beep"}));
    QCOMPARE(groups[5].names.at(4), QString("StandardMode_DoubleQRCode"));
    QCOMPARE(groups[5].names.at(9), QString("LabelMode_48mmx30mmSampleTicket1(UTF8)"));
    QCOMPARE(groups[6].names, (QStringList{"Bin File", "Txt File"}));
}

void CatalogueTest::unicodeEntries() {
    const QList<FunctionTestEntry> entries = buildFunctionTestEntries();
    QStringList unicode;
    std::set<FunctionTestFunc> funcs;
    for (const FunctionTestEntry& e : entries)
        if (e.group == "UnicodeTest") {
            unicode << e.name;
            funcs.insert(e.func);
        }
    QCOMPARE(unicode.size(), 160);
    QCOMPARE(funcs.size(), std::size_t(160));  // one test per block
    QCOMPARE(unicode.first(), QString("Basic Latin U+0000-U+007F"));
    QCOMPARE(unicode.at(1), QString("Latin-1 Supplement U+0080-U+00FF"));
    QCOMPARE(unicode.last(), QString("Specials U+FFF0-U+FFFF"));
    QCOMPARE(entries.at(130).name, QString("Geometrics Shapes U+25A0-U+25FF"));
    QCOMPARE(entries.at(184).name, QString("Myanmar Extended-A+AA60-U+AA7F"));
    QVERIFY(unicode.contains("Arabic Extended-B U+0870-U+089F"));
    QVERIFY(unicode.contains("Cyrillic Extended-C U+1C80-U+1C8F"));
    // Ascending, without gaps in the surrogates and the private use area.
    const QRegularExpression range("([0-9A-F]{4})-U\\+([0-9A-F]{4})$");
    int previousLast = -1;
    for (const QString& name : unicode) {
        const QRegularExpressionMatch m = range.match(name);
        QVERIFY2(m.hasMatch(), qPrintable(name));
        const int first = m.captured(1).toInt(nullptr, 16);
        const int last = m.captured(2).toInt(nullptr, 16);
        QVERIFY2(first > previousLast && last >= first, qPrintable(name));
        QVERIFY2(last < 0xD800 || first > 0xF8FF, qPrintable(name));
        previousLast = last;
    }
}

void CatalogueTest::folding() {
    QCOMPARE(indexOfFunctionTestGroup({}, "Basic"), -1);
    const QList<FunctionTestGroup> groups = groupFunctionTestEntries(
        {{"A", "x", recordingTest}, {"B", "y", recordingTest}, {"A", "z", nullptr}});
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0].names, (QStringList{"x", "z"}));
    QCOMPARE(groups[1].names, QStringList{"y"});
    QCOMPARE(indexOfFunctionTestGroup(groups, "B"), 1);
    QCOMPARE(indexOfFunctionTestGroup(groups, "a"), -1);  // case-sensitive
    QCOMPARE(indexOfFunctionTestGroup(groups, "A "), -1);
}

void CatalogueTest::groupClickListsEntries() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    QListWidget* groups = w->ui->listWidgetFunctionTest;
    QListWidget* entries = w->ui->listWidgetDetailTest;
    QCOMPARE(rows(groups), (QStringList{"Basic", "Query", "Hardware", "BlackMark", "LabelMode",
                                        "PrintTicket", "PrintFile", "UnicodeTest"}));
    QCOMPARE(entries->count(), 0);
    clickRow(groups, 7);
    QCOMPARE(entries->count(), 160);
    clickRow(groups, 5);
    QCOMPARE(entries->count(), 13);
    clickRow(groups, 5);  // the same group again lists its entries once
    QCOMPARE(rows(entries), w->functionTestGroups[5].names);
}

void CatalogueTest::entryClickRunsItsTest() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    recordAll(w.get());
    int marker = 0;
    w->portHandle = &marker;  // stands for the open port's handle
    QListWidget* groups = w->ui->listWidgetFunctionTest;
    QListWidget* entries = w->ui->listWidgetDetailTest;

    clickRow(groups, 1);
    clickRow(entries, 2);
    QCOMPARE(g_calls, 1);
    QCOMPARE(g_lastHandle, static_cast<void*>(&marker));
    QCOMPARE(entries->count(), 4);  // a test's result changes nothing shown

    // The group list's current row moved without a click: the entry is not in that group.
    groups->setCurrentRow(0);
    QCOMPARE(entries->count(), 4);
    emit entries->itemClicked(entries->item(3));  // "QueryPrintResult"
    QCOMPARE(g_calls, 1);
    // No group current: nothing runs.
    groups->setCurrentRow(-1);
    emit entries->itemClicked(entries->item(0));
    QCOMPARE(g_calls, 1);
    w->portHandle = nullptr;
}

void CatalogueTest::singleEntryGroupRunsAtOnce() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    w->functionTestGroups = groupFunctionTestEntries({{"Solo", "only", recordingTest}});
    QListWidget* groups = w->ui->listWidgetFunctionTest;
    groups->clear();
    groups->addItem("Solo");
    clickRow(groups, 0);
    QCOMPARE(g_calls, 1);
    QCOMPARE(g_lastHandle, nullptr);
    QCOMPARE(w->ui->listWidgetDetailTest->count(), 0);
}

void CatalogueTest::translatedNamesStillDispatch() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    tessuro::test::ChineseTranslation chinese;
    QVERIFY(chinese.loaded);
    auto w = makeWindow();
    recordAll(w.get());
    QListWidget* groups = w->ui->listWidgetFunctionTest;
    QListWidget* entries = w->ui->listWidgetDetailTest;
    QCOMPARE(rows(groups), (QStringList{"基础", "查询", "硬件", "黑标", "标签模式", "打印单据",
                                        "打印文件", "UnicodeTest"}));
    clickRow(groups, 2);
    QCOMPARE(rows(entries).mid(0, 3), (QStringList{"开钱箱1", "开钱箱2", "蜂鸣"}));
    clickRow(entries, 1);
    QCOMPARE(g_calls, 1);
    clickRow(groups, 5);
    QCOMPARE(entries->item(4)->text(), QString("StandardMode_DoubleQRCode"));
    QCOMPARE(entries->item(9)->text(), QString("55mmx30mm标签1(UTF8)"));
    clickRow(entries, 4);
    QCOMPARE(g_calls, 2);
    clickRow(groups, 7);
    QCOMPARE(entries->item(0)->text(), QString("Basic Latin U+0000-U+007F"));
    clickRow(entries, 159);
    QCOMPARE(g_calls, 3);
}

QTEST_MAIN(CatalogueTest)
#include "test_catalogue.moc"

// The two lists of the "Normal" tab: a click on a group lists its entries, a click on an
// entry runs its test with the open port handle.

#include <QListWidget>

#include "ui_widget.h"
#include "widget.h"

void Widget::on_listWidgetFunctionTest_itemClicked(QListWidgetItem* item) {
    ui->listWidgetDetailTest->clear();
    const int row = ui->listWidgetFunctionTest->row(item);
    if (row < 0 || row >= functionTestGroups.size()) return;
    const FunctionTestGroup& group = functionTestGroups[row];
    if (group.names.size() == 1) {
        group.funcs.value(group.names.first())(portHandle);
        return;
    }
    ui->listWidgetDetailTest->addItems(group.names);
}

void Widget::on_listWidgetDetailTest_itemClicked(QListWidgetItem* item) {
    const int row = ui->listWidgetFunctionTest->currentRow();
    if (row < 0 || row >= functionTestGroups.size() || !item) return;
    // Keyed by the shown (translated) name; an entry of another group finds nothing.
    FunctionTestFunc func = functionTestGroups[row].funcs.value(item->text(), nullptr);
    if (func) func(portHandle);
}

#pragma once
// A bare modal dialog with an OK and a CANCEL button: its user adds its own labels and
// fields at fixed positions, moves the buttons, runs it and reads `accepted`.

#include <QDialog>

class QPushButton;

namespace Ui {
class WqInputDialog;
}

class WqInputDialog : public QDialog {
    Q_OBJECT

public:
    explicit WqInputDialog(QWidget* parent = nullptr);
    ~WqInputDialog() override;

    Ui::WqInputDialog* ui;
    // Both buttons close the dialog the same way; only OK sets this.
    bool accepted;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();
};

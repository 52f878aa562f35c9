#include <QApplication>
#include <QFontDatabase>
#include <QTranslator>

#include "widget.h"

int main(int argc, char* argv[]) {
    QApplication a(argc, argv);
    // The window is in Chinese whatever the system's language; a translation or font that
    // cannot be loaded leaves the English texts and the toolkit's fonts.
    QTranslator* translator = new QTranslator;
    translator->load(":/translations/zh_CN.qm");
    a.installTranslator(translator);
    QFontDatabase::addApplicationFont(":/fonts/songti.ttf");

    Widget* w = new Widget;
    w->show();
    int result = a.exec();
    delete w;
    delete translator;
    return result;
}

#pragma once
// The font check page and the printing of a chosen file, raw or as UTF-8 text.

#include <QString>

int testFontCheck(void* handle);
int testBinFile(void* handle);
int testTxtFile(void* handle);

// The whole file as text (local encoding unless a byte-order mark says otherwise), or the
// empty text when it cannot be opened.
QString readTextFile(const QString& path);

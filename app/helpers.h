#pragma once
// The window's helpers for hexadecimal display and parsing, wide text for the API, whole
// files, combo boxes and the write-failure message.

#include <QByteArray>
#include <QFileDialog>
#include <QString>

class QComboBox;

// Writes each byte as two upper-case hexadecimal digits followed by a line feed after
// every 16th byte and after the last one, otherwise a space, then a closing NUL; out holds
// at least 3 * count + 1 bytes. Returns the characters written including the NUL.
int bytesToHexText(const char* bytes, int count, char* out);

// Reads pairs of hexadecimal digits from the first count characters of text; any other
// character separates, and a digit standing alone is one byte. Returns the bytes written
// to out, never more than count.
int hexTextToBytes(const char* text, int count, char* out);

// Decimal byte values separated by spaces or commas, brackets ignored; a part that is not
// a 32-bit number counts as 0, and each value contributes its low 8 bits.
QByteArray decTextToBytes(const QString& text);

// File dialog filters ("Name (patterns);;...") in which "All Files (*.*)" lists every file,
// as it does where the pattern came from, and not only the names with a dot: each filter
// is followed by the patterns it matches, "*" for "*.*". Give the dialog
// kListedFileFilterOptions as well, so that it shows each filter as it was written.
QString listedFileFilters(const QString& filters);
extern const QFileDialog::Options kListedFileFilterOptions;

// The whole file, or nothing when it cannot be opened.
QByteArray readFileData(const QString& path);

// The text as NUL-terminated little-endian UTF-16, as the API's wide-text functions take.
QByteArray toWideCharBytes(const QString& text);
// That array as the API's wide text; valid while the array lives (to the end of the
// caller's full expression for a temporary).
inline const char16_t* wideChars(const QByteArray& utf16) {
    return reinterpret_cast<const char16_t*>(utf16.constData());
}

// The folder of the default save file and file-port path: the user's desktop folder, or
// the home folder where there is no desktop folder (many Linux systems have none, and a
// file there could never be written).
QString defaultFileFolder();

// Appends text unless it is blank or already an item of the combo box.
void addItemIfAbsent(QComboBox* comboBox, const QString& text);

// The modal warning every print and send function shows when its deciding write fails.
void showWriteFailedBox();

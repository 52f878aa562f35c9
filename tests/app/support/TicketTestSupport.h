#pragma once
// Pieces shared by the tests of the sample tickets and the Unicode pages: a memory port
// as the printer, byte builders for the commands that the checks look for, and ordered
// searches in a captured stream.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextCodec>

#include "YbApi.h"

namespace tessuro::test {

// A memory port standing in for the printer; closed when the object goes.
class MemoryPrinter {
public:
    explicit MemoryPrinter(int capacity = 1048576) : handle(YbPort_OpenMemory(capacity)) {}
    ~MemoryPrinter() { YbPort_Close(handle); }
    MemoryPrinter(const MemoryPrinter&) = delete;
    MemoryPrinter& operator=(const MemoryPrinter&) = delete;

    QByteArray bytes() const {
        return QByteArray(YbPort_GetMemoryBuffer(handle), YbPort_GetMemoryLength(handle));
    }

    void* handle;
};

inline QByteArray hex(const char* spaced) {
    return QByteArray::fromHex(QByteArray(spaced));
}

inline QByteArray le16(int v) {
    QByteArray b;
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
    return b;
}

inline QByteArray be16(int v) {
    QByteArray b;
    b.append(static_cast<char>((v >> 8) & 0xFF));
    b.append(static_cast<char>(v & 0xFF));
    return b;
}

// ESC $: absolute horizontal position; GS $: absolute vertical position (page mode).
inline QByteArray hpos(int x) {
    return hex("1B24") + le16(x);
}
inline QByteArray vpos(int y) {
    return hex("1D24") + le16(y);
}

inline QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

inline QByteArray gbk(const QString& s) {
    QTextCodec* codec = QTextCodec::codecForName("GBK");
    return codec ? codec->fromUnicode(s) : QByteArray("<no GBK codec>");
}

// The page-mode rectangle record from (x1, y1) to (x2, y2), coordinates high byte first.
inline QByteArray rect(int x1, int y1, int x2, int y2, int fill) {
    return hex("1F28520A00") + be16(x1) + be16(y1) + be16(x2) + be16(y2) +
           QByteArray(1, static_cast<char>(fill)) + hex("01");
}

// Finds parts in stream one after the other, each after the end of the one before. Returns
// an empty text when all are found, otherwise which part is missing.
inline QString missingInOrder(const QByteArray& stream, const QList<QByteArray>& parts) {
    int from = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const int at = stream.indexOf(parts[i], from);
        if (at < 0)
            return QStringLiteral("part %1 (%2) not found after offset %3")
                .arg(i)
                .arg(QString::fromLatin1(parts[i].toHex(' ').left(120)))
                .arg(from);
        from = at + parts[i].size();
    }
    return QString();
}

inline int occurrences(const QByteArray& stream, const QByteArray& part) {
    int n = 0;
    for (int at = stream.indexOf(part); at >= 0; at = stream.indexOf(part, at + part.size()))
        ++n;
    return n;
}

}  // namespace tessuro::test

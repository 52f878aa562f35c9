#pragma once
// Pieces shared by the tests of the sample tickets and the Unicode pages: a memory port
// as the printer, byte builders for the commands that the checks look for, and ordered
// searches in a captured stream.

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <functional>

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

// A whole command stream as a list of pieces with nothing between them: exact bytes, texts
// whose wording is the program's own (only their form is known), and bytes made from the
// texts met so far.
class StreamPieces {
public:
    using Derived = std::function<QByteArray(const QStringList& texts)>;

    StreamPieces& operator<<(const QByteArray& bytes) {
        if (pieces.isEmpty() || pieces.last().kind != Piece::Exact) pieces.append(Piece());
        pieces.last().bytes += bytes;
        return *this;
    }
    // A text in UTF-8, without control characters but CR and LF, that the regular expression
    // matches whole. It runs up to the next piece, which must not be a text.
    StreamPieces& text(const QString& pattern) {
        Piece p;
        p.kind = Piece::Text;
        p.pattern = pattern;
        pieces.append(p);
        return *this;
    }
    StreamPieces& derived(Derived make) {
        Piece p;
        p.kind = Piece::Made;
        p.make = std::move(make);
        pieces.append(p);
        return *this;
    }

    // Empty when stream is exactly the pieces, otherwise where and how it differs. texts
    // receives the texts found, in order.
    QString mismatch(const QByteArray& stream, QStringList* texts = nullptr) const {
        QStringList found;
        int at = 0;
        for (int i = 0; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            if (p.kind == Piece::Text) {
                int end = stream.size();
                if (i + 1 < pieces.size()) {
                    const QByteArray next = bytesOf(pieces[i + 1], found);
                    end = next.isEmpty() ? -1 : stream.indexOf(next, at);
                    if (end < 0)
                        return where(stream, at, "no " + hexOf(next.left(24)) + " after a text");
                }
                const QByteArray raw = stream.mid(at, end - at);
                const QString t = QString::fromUtf8(raw);
                if (t.toUtf8() != raw)
                    return where(stream, at, "a text that is not UTF-8 (or holds a command)");
                for (QChar c : t)
                    if (c.unicode() < 0x20 && c != '\r' && c != '\n')
                        return where(stream, at, "a control character in a text");
                if (!QRegularExpression(QRegularExpression::anchoredPattern(p.pattern))
                         .match(t)
                         .hasMatch())
                    return where(stream, at, "the text \"" + t + "\" does not match " + p.pattern);
                found << t;
                at = end;
                continue;
            }
            const QByteArray expected = bytesOf(p, found);
            if (stream.mid(at, expected.size()) != expected) {
                int k = 0;
                while (at + k < stream.size() && k < expected.size() &&
                       stream[at + k] == expected[k])
                    ++k;
                return where(stream, at + k, "expected " + hexOf(expected.mid(k, 24)));
            }
            at += expected.size();
        }
        if (texts) *texts = found;
        if (at != stream.size()) return where(stream, at, "more bytes after the end");
        return QString();
    }

private:
    struct Piece {
        enum Kind { Exact, Text, Made } kind = Exact;
        QByteArray bytes;
        QString pattern;
        Derived make;
    };

    static QByteArray bytesOf(const Piece& p, const QStringList& texts) {
        return p.kind == Piece::Made ? p.make(texts) : p.bytes;
    }
    static QString hexOf(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ')); }
    static QString where(const QByteArray& stream, int at, const QString& what) {
        return QStringLiteral("at offset %1 (of %2): %3; the stream has %4")
            .arg(at)
            .arg(stream.size())
            .arg(what, hexOf(stream.mid(at, 24)));
    }

    QList<Piece> pieces;
};

}  // namespace tessuro::test

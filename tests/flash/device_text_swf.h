#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

// A one-frame animation that draws a text in a device font (no glyphs of its own, as most
// animations of the time did): an HTML text field with the given font face, large and red on
// black, over a 320×240 stage.
inline QByteArray DeviceTextAnimation(const QString &text, const QString &face = "_sans") {
    auto u16 = [](QByteArray &out, quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto u32 = [](QByteArray &out, quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    // A rectangle 0..320 × 0..240 pixels in twips: 5 bits of size, then four 14-bit values.
    auto stage = [](QByteArray &out) {
        const quint64 bits = (quint64(14) << 59) | (quint64(0) << 45) | (quint64(6400) << 31) |
                             (quint64(0) << 17) | (quint64(4800) << 3);
        for (int i = 7; i >= 0; --i)
            out.append(char((bits >> (i * 8)) & 0xff));
    };
    auto tag = [&](QByteArray &out, int code, const QByteArray &body) {
        u16(out, quint16((code << 6) | 0x3f));
        u32(out, quint32(body.size()));
        out.append(body);
    };

    QByteArray tags;
    tag(tags, 9, QByteArray("\0\0\0", 3)); // black background
    QByteArray field;
    u16(field, 1);
    stage(field);
    field.append(char(0x80 | 0x08 | 0x04)); // has text, read only, has a colour
    field.append(char(0x10 | 0x02));        // not selectable, HTML
    field.append(QByteArray("\xff\0\0\xff", 4));
    field.append('\0'); // no variable
    field.append(QStringLiteral("<p><font face=\"%1\" size=\"72\" color=\"#FF0000\">%2</font></p>")
                     .arg(face, text)
                     .toUtf8());
    field.append('\0');
    tag(tags, 37, field);
    QByteArray place;
    place.append(char(0x02)); // has a character
    u16(place, 1);            // depth
    u16(place, 1);            // the text field
    tag(tags, 26, place);
    tag(tags, 1, {});
    u16(tags, 0);

    QByteArray head("FWS");
    head.append(char(8));
    QByteArray frame;
    stage(frame);
    u16(frame, 12 << 8); // 12 frames a second
    u16(frame, 1);
    u32(head, quint32(8 + frame.size() + tags.size()));
    return head + frame + tags;
}

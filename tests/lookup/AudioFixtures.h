#pragma once
// Audio bytes made by the tests: a PCM WAV tone and MPEG-1 Layer III frames
// of silence, plus cut and hostile variants.

#include <QByteArray>
#include <QtEndian>

#include <cmath>

namespace korvanel::testing {

// A mono 16-bit WAV of a 440 Hz tone, `seconds` long at `rate` Hz.
inline QByteArray wavTone(double seconds, int rate = 8000)
{
    const int samples = int(seconds * rate);
    const quint32 dataBytes = quint32(samples) * 2;
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(quint32(rate));
    u32(quint32(rate) * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(dataBytes);
    for (int i = 0; i < samples; ++i)
        u16(quint16(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate))));
    return wav;
}

// `frames` MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, mono) of silence.
inline QByteArray mp3Silence(int frames)
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    return frame.repeated(frames);
}

// 56 bytes of WAV whose INFO list declares an "ISFT" item of 0x7D000000
// bytes: libavformat's RIFF reader allocates (and zeroes) the item before it
// finds the bytes missing.
inline QByteArray wavWithHugeInfoItem()
{
    QByteArray wav;
    const auto u16 = [&wav](quint16 v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) {
        u16(quint16(v & 0xffff));
        u16(quint16(v >> 16));
    };
    wav.append("RIFF");
    u32(48);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    wav.append("LIST");
    u32(0xFFFFFFDF);
    wav.append("INFOISFT");
    u32(0x7D000000);
    return wav;
}

// 84 bytes of M4A whose nested atoms end in a chunk-offset table declaring
// 0x0FFFFFFF entries: the MOV reader asks for a block of about 2 GB for it.
inline QByteArray m4aWithHugeChunkTable()
{
    const auto atom = [](const char* type, const QByteArray& body) {
        QByteArray bytes(4, '\0');
        qToBigEndian<quint32>(quint32(8 + body.size()), bytes.data());
        return bytes + type + body;
    };
    QByteArray table(8, '\0');
    qToBigEndian<quint32>(0x0FFFFFFF, table.data() + 4);
    QByteArray brands = QByteArrayLiteral("M4A ") + QByteArray(4, '\0') + QByteArrayLiteral("M4A mp42isom");
    return atom("ftyp", brands) + atom("moov", atom("trak", atom("mdia", atom("minf", atom("stbl", atom("stco", table))))));
}

} // namespace korvanel::testing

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

} // namespace korvanel::testing

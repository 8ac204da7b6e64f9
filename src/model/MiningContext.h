#pragma once
// Where a mined word was found (MiningContext) and the video example saved
// with a card (MiningVideoContext). Both are read from and written to JSON;
// they arrive inside queue items, deck cards and added words.

#include "model/JSONCodec.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace korvanel {

struct MiningContext {
    QString kind; // "reading", "manga", "asbplayer", ...
    std::optional<QString> sourceUrl;
    std::optional<QString> sourceTitle; // for example "Буфер обмена"
    QString snippet;                    // the sentence or passage around the word
    std::optional<QString> image;       // address of the stored context image
    std::optional<QString> audio;       // address of the stored context audio

    // All six fields equal; texts compare under canonical equivalence.
    friend bool operator==(const MiningContext& a, const MiningContext& b);

    static constexpr auto jsonFields = std::tuple{
        json::required("kind", &MiningContext::kind),
        json::optional("sourceUrl", &MiningContext::sourceUrl),
        json::optional("sourceTitle", &MiningContext::sourceTitle),
        json::required("snippet", &MiningContext::snippet),
        json::optional("image", &MiningContext::image),
        json::optional("audio", &MiningContext::audio),
    };
};

struct MiningVideoContext {
    QString videoId;
    std::optional<qint64> startMs;
    std::optional<qint64> endMs;
    std::optional<QString> subtitle;

    // The watch link: the build's watch address with the query items
    // "v" = videoId and "t" = the start in whole seconds (0 when absent or
    // negative). Absent unless videoId is exactly 11 characters of
    // A–Z, a–z, 0–9, "_" and "-" (nothing before or after them, not even a
    // line break).
    std::optional<QUrl> url() const;

    static bool isVideoId(const QString& text);

    static constexpr auto jsonFields = std::tuple{
        json::required("videoId", &MiningVideoContext::videoId),
        json::optional("startMs", &MiningVideoContext::startMs),
        json::optional("endMs", &MiningVideoContext::endMs),
        json::optional("subtitle", &MiningVideoContext::subtitle),
    };
};

} // namespace korvanel

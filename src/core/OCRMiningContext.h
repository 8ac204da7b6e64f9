#pragma once
// The snapshot of the last recognised screen region, kept by the model for
// the context of a word later added to a deck.

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace korvanel {

struct OCRMiningContext {
    QUuid id;                                // new for every snapshot
    QByteArray imageData;                    // JPEG of the captured region
    QString snippet;                         // the recognised text, normalised
    std::optional<QString> uploadedImageURL; // empty until the picture is uploaded

    friend bool operator==(const OCRMiningContext&, const OCRMiningContext&) = default;
};

} // namespace korvanel

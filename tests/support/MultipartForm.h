#pragma once
// The parts of a multipart/form-data request as the stand-in received it,
// for the media routes and the tests that look at an upload.

#include "support/StandInService.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace korvanel {

struct FormPart {
    QByteArray name;
    std::optional<QByteArray> fileName;
    QByteArray contentType; // empty when the part names none
    QByteArray data;
};

// The parts in order; nothing when the request is not multipart/form-data
// or its body does not follow its boundary.
std::optional<QList<FormPart>> formParts(const StandInRequest& request);

} // namespace korvanel

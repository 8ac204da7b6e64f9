#pragma once
// The interface-language text of a failure the manga reader shows: a media
// failure's own text, else the model's description of the error.

#include <QString>

#include <exception>

namespace korvanel {

QString mangaFailureText(const std::exception_ptr& failure);

} // namespace korvanel

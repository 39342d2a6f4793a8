#pragma once

#include "external/Failure.h"

#include <QString>

#include <exception>

// The description of a caught failure, for the error document.
inline QString FailureText(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const Failure*>(&failure)) return own->Description();
    return QString::fromUtf8(failure.what());
}

#pragma once

#include <QString>

#include <optional>
#include <string_view>

// Numbers as the readers hand them to the workspace: C locale, the shortest
// text that reads back to the same double.
namespace simreaders {

QString NumberText(double value);
// The same text written into a buffer of kNumberTextRoom characters, for a
// parser that packs values without a string each; answers its length, or
// -1 where only NumberText(value) gives the text.
constexpr qsizetype kNumberTextRoom = 32;
qsizetype NumberText(double value, char16_t* into);

// True when the text is surely the one NumberText gives for the number it
// reads as: [-](0|[1-9]digits)[.digits ending in 1-9], at most 15
// significant digits (so they are the shortest that read back), not a
// signed zero, and no longer than the same number in e-notation. A parser
// that is handed a number's text keeps it without reading and writing it
// again; false says nothing.
bool IsNumberText(std::string_view text);

// A finite number in C-locale notation ("12.5", "-3e4"); nullopt for
// anything else, including "12,5", "inf" and "nan".
std::optional<double> ParseNumber(QStringView text);
// The same for UTF-8 text, as XML and JSON parsers hand it over.
std::optional<double> ParseNumber(std::string_view text);

// True when the text is surely a finite number: [-]digits[.digits], no
// exponent, fewer than 64 characters. ParseNumber and std::from_chars both
// read every such text whole; false says nothing, for a reader that checks
// numbers it keeps as text and only needs the full check for the rest.
bool IsSurelyFinite(QStringView text);

}  // namespace simreaders

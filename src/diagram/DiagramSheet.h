#pragma once

#include <QString>

// The sheet a stored diagram was drawn from. The import names a diagram
// "<description>[.<sheet>] -<time>", with "Norvik Import" for an empty
// description and no sheet part for "Main"; the description is the run's,
// when known.
QString DiagramSheet(const QString& diagramName, const QString& runDescription);

// Whether a simulator's sheets have Y growing downwards, as on a screen:
// DWSIM's do (its drawing is stored in its own axes); Corvane's and
// Brantel's have Y up, vapour leaving a column at its top.
bool DrawsYDownwards(const QString& application);

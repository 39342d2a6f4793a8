#pragma once

#include <QFont>

// The windows' font: Tahoma 8.25 where the system has it, otherwise the
// narrowest look-alike at hand, so that captions fit the twips layouts.
QFont ProgramFont();

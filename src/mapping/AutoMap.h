#pragma once

class TabModel;

// Maps every source of the tab onto the first remaining target of the same
// name (compared in upper case), walking the sources from the bottom; the
// first pair the class check refuses ends the whole run.
void AutoMap(TabModel& tab);

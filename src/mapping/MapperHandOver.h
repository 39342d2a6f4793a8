#pragma once

class frmMain;
class frmMapper;
struct MapperStartup;

// What the mapper takes from the main window and the program's workspace
// connection.
MapperStartup MapperStartupFrom(frmMain& main);

// After Open: hides the main window and shows the mapper window, which lives
// until the program ends. Answers the shown window.
frmMapper* ShowMapperWindow(frmMain& main);

// Makes every completed Open hand over to the mapper window.
void ConnectMapperHandOver(frmMain& main);

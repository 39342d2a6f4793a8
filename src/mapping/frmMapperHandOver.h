#pragma once

class frmMain;
class frmMapper;
struct MapperStartup;

// What the mapper takes from the main window's run session.
MapperStartup MapperStartupFrom(frmMain& main);

// Open's last steps: hides the main window and shows the mapper window, which
// is the user's window (and the session's voice) until the program ends.
frmMapper* ShowMapperWindow(frmMain& main);

// Makes every completed Open hand over to the mapper window.
void ConnectMapperHandOver(frmMain& main);

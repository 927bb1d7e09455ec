#pragma once

class TForm1;

// What the main window offers beyond its own commands: CSV export and a PDF of the
// report (menu "Файл"), the difference trace and the events table (menu "Вид"), cursors placed by mouse
// and keys on the main chart, and the search box above the database list. Each is
// off until the user turns to it. Run once, when the window's controls exist.
void installAdditions(TForm1 &form);

#pragma once
// The browser: a file browser of the current directory, built from the
// BIOSUTIL and SCRNUTIL routines. Each screen is a function that opens its
// window, runs until the user leaves it and gives back the screen beneath.
namespace browser {

// The main menu until the user leaves through the leave question.
void runBrowser();

// Asks whether to leave the program; true for yes.
bool confirmLeave();

// The listing of the current directory: view, mark and delete, change directory.
void browseDirectory();

// Entries of the current directory that match a pattern.
void findFiles();

// Disk and machine figures in a box.
void showDiskAndMachine();

// An entry's attributes, shown and changed.
void changeAttributes();

// A banner, then a text about the program that scrolls by itself.
void showAbout();

}  // namespace browser

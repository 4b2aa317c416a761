#pragma once

// Levels of the main window's status line; every part that reports there (server directory, login
// connection, updates, the controller) uses these, and the window turns them into colours. The numbers
// are the kinds the status line has always taken.
enum class TStatusLevel
{
    Normal = 0, // green
    Error = 1,  // red
    Notice = 2, // yellow
};

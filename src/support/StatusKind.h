#pragma once

// Kinds of the main window's status line; every part that reports there (server directory, login
// connection, updates) uses these, and the window turns them into colours.
namespace statuskind {
inline constexpr int kNormal = 0; // green
inline constexpr int kError = 1;  // red
inline constexpr int kNotice = 2; // yellow
} // namespace statuskind

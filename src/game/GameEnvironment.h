#pragma once

#include <QString>

// What the game start tells the game client in env.json.
struct TGameEnvironment
{
    int Channel = 0;
    int GameMaster = 0;
    // The chosen resolution ("1024x768"); empty gives "1024*768".
    QString Resolution;
    int ServerId = 0;
    QString ModList;
    QString SignKey;
};

// Writes env.json into the game folder (with its trailing delimiter) with every member the game start
// gives, logging each as the client will read it except the signing key. Throws std::runtime_error when the
// file cannot be written.
void WriteGameEnvironment(const QString& gameFolder, const TGameEnvironment& environment);

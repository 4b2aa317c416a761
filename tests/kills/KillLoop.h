#pragma once

#include "common/TestPaths.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

// A loop that runs the kill child (tests/kills/child) over and over and kills it with SIGKILL at random
// moments of its step. The moments come from a fixed seed, printed, which KILL_SEED overrides; KILL_ITERATIONS
// sets the number of kills for longer runs.
//
// The child works in a private root: "game" (the game folder), "launcher" (the launcher folder), "tmp" (its
// TMPDIR) and "home" (its HOME, with its XDG folders). Its diagnostic output goes to a log folder outside that
// root.
class KillLoop
{
public:
    explicit KillLoop(const char* name, int defaultIterations);

    struct Run
    {
        // Ended by itself, with its exit code; otherwise killed.
        bool finished = false;
        int exitCode = -1;
        std::string out;
        // From "begin" to "end", for a run to its end.
        std::chrono::microseconds workTime{0};
    };

    // Runs the child with the arguments to its end.
    Run Complete(const QStringList& arguments);
    // Runs the child and kills it after a random moment of [0, window) past its "begin".
    Run Killed(const QStringList& arguments);

    // The kill window is the time a complete run's step took, and a bit more, so that a kill can land on
    // its last moment too.
    void Calibrate(const Run& complete);

    int Iterations() const { return iterations_; }
    QString Game() const { return Folder("game"); }
    QString Launcher() const { return Folder("launcher"); }
    QString Temp() const { return Folder("tmp"); }
    QString Home() const { return Folder("home"); }

private:
    QString Folder(const char* name) const;
    Run Start(const QStringList& arguments, std::optional<std::chrono::microseconds> killAfter);

    testpaths::TempDir root_;
    testpaths::TempDir logs_;
    std::mt19937_64 random_;
    int iterations_;
    int runs_ = 0;
    std::chrono::microseconds window_{200000};
};

// Relative path ("/" separated) → MD5 (hexadecimal) of every file below the folder, hidden ones and those in
// subfolders included; links count as files (with an empty digest) so that none goes unseen.
std::map<QString, QByteArray> FileDigests(const QString& folder);

QByteArray Md5Hex(const QByteArray& bytes);
QByteArray RandomBytes(std::mt19937_64& random, qsizetype size);
void WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

// The file is there and holds one of the versions; the answer names which one (for the failure text, the
// file's digest instead).
QString WhichVersion(const QString& path, const std::map<QString, QByteArray>& versionsByName);

// Everything below the folder (files, folders, links), as relative paths.
std::vector<std::string> EntriesUnder(const QString& folder);

// The files below the folder that none of the predicates accepts.
std::vector<std::string> UnexpectedFiles(const QString& folder,
                                         const std::function<bool(const QString& relative)>& expected);

#pragma once

#include <QString>

// Where the program keeps its local files (the playlist, start music, albums, Flash
// catalogues): the program's own folder when it holds the program's data and can be written
// (a portable copy, the build tree); otherwise the user's data folder, seeded on first start
// from the program's shipped data and kept up with it when a newer version is installed.
namespace AppFolder {

// True when the folder holds files the program ships or keeps.
bool HoldsProgramData(const QString &dir);

// exeDir: the program file's folder, exeDirWritable: whether this user may write there;
// userDataDir: the per-user data folder; installedDataDir: where an installed copy keeps its
// shipped data (used when exeDir holds none).
//
// In the user's folder the playlist, the start music and the Flash catalogues are the user's:
// copied only when missing. Every other shipped file follows the installed data: a file the
// folder lacks is copied, and one that differs is replaced only while it still holds what was
// copied last (recorded in SeedRecordName), so a file the user changed stays as it is.
QString Choose(const QString &exeDir, bool exeDirWritable, const QString &userDataDir,
               const QString &installedDataDir);

// The record, in the user's folder, of what was copied there from the shipped data.
extern const QString SeedRecordName;

// The folder for this process.
QString Locate();

} // namespace AppFolder

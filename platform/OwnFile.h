#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// The small files the program keeps beside plan.dll (the write journal, the watch mark). Only a
// regular file under its own name is one of them: a named pipe would stall the thread that
// starts the bells in open(), a link would lead reads and writes to some other file, and a
// folder or a device holds nothing of ours. Such an entry is set aside under another name and
// the program goes on as if the file were absent; a note says so.
namespace OwnFile {

enum class State {
    Missing,    // nothing at the path
    Regular,    // a regular file
    NotAFile,   // something else (a pipe, a folder, a link, a device)
    Unreadable, // it may not be opened (another user's file)
};

enum class Links {
    Refuse, // a link at the path is not the file (the program's own files)
    Follow, // a link is followed (a file the operator keeps, such as Config.ini)
};

struct TOpened
{
    State St = State::Missing;
    QString Error;
    std::unique_ptr<QFile> File; // open for reading when St is Regular
};

// What is at path, without opening it and without following a link.
State Probe(const QString &path);

// Opens path for reading without ever waiting on it; nothing is renamed.
TOpened OpenForReading(const QString &path, Links links = Links::Refuse);

// Up to maxBytes of path. Anything but a regular file is set aside first and reads as missing.
struct TRead
{
    State St = State::Missing;
    QByteArray Data;
};
TRead Read(const QString &path, qint64 maxBytes);

// Renames what is at path to "<path>.<time>.notafile" and keeps a note. The new name; empty
// when the rename failed (the note says so too).
QString SetAside(const QString &path);
// SetAside when something other than a regular file is at path; true when path is now free or
// a regular file.
bool ClearOdd(const QString &path);

// The notes of entries set aside, each given once, for the status bar. Any thread.
QStringList TakeNotices();

} // namespace OwnFile

#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

// Reads a CSV file with Python's csv module, a reader written by others than this program:
// the cells as that reader sees them, or an empty list with *error set.
inline QList<QStringList> ReadCsvWithPython(const QString &path, QString *error)
{
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python))
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // utf-8-sig takes the byte-order mark off; newline='' leaves line breaks inside quoted
    // cells to the reader, as its documentation asks.
    const QString script =
        QStringLiteral("import csv, json, sys\n"
                       "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                       "    rows = list(csv.reader(f, strict=True))\n"
                       "sys.stdout.write(json.dumps(rows))\n");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        *error =
            QStringLiteral("python3 failed: ") + QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    QList<QStringList> rows;
    const QJsonArray array = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    for (const auto &row : array) {
        QStringList cells;
        for (const auto &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "datatable/SeriesTableModel.h"

namespace trevian {

// The data table kept between program starts: a small JSON file, written through the one safe
// writer (synced, then renamed over the old one), so that a full disk or a crash mid-write leaves
// the previous table. It remembers what it last read or wrote, so that a table another copy of
// the program saved since is never overwritten unseen.
class KeptTable {
public:
    // The file in the user's data folder (QStandardPaths::AppDataLocation).
    static QString DefaultPath();

    explicit KeptTable(QString path);

    struct Loaded {
        std::optional<SeriesState> state;
        // The series' name kept with the table, empty when it has none.
        QString name;
        // When the file could not be read: what happened to it, for the user.
        QString problem;
    };
    // The kept table, nothing when there is none. A damaged file is renamed aside (never
    // deleted), and the problem says where it went. A file that cannot be read, or one of a newer
    // format, stays where it is, and Save refuses to write over it.
    Loaded Load();

    // Whether the file is still what this table last read or wrote (or still absent).
    bool Unchanged() const;
    // The table in the file now, when it is one, and its name.
    std::optional<SeriesState> ReadCurrent(QString* name = nullptr) const;
    // Takes the file as it is now as the kept table, as if just loaded.
    void Adopt();

    // Throws Exception when the file cannot be written; the old one stays.
    // The name is kept beside the table when it is not empty.
    void Save(const SeriesState& state, const QString& name = QString());
    // A free name beside the kept table, for a table set aside.
    QString AsideName() const;
    // Writes the table under that name instead of the kept one.
    void SaveAs(const QString& name, const SeriesState& state,
                const QString& seriesName = QString()) const;
    // Renames the file there, as it is.
    void MoveTo(const QString& name) const;

    const QString& Path() const { return path_; }
    // Whether Save refuses to write over the file that Load found.
    bool Refuses() const { return !refusal_.isEmpty(); }

private:
    QString path_;
    // The digest of what this table last read or wrote; empty while there is no file.
    QByteArray known_;
    // Why nothing may be written over the file, when it cannot be read or is of a newer format.
    QString refusal_;
};

} // namespace trevian

#pragma once

#include <QString>

#include <optional>

#include "SeriesTableModel.h"

// The data table kept between program starts: a small JSON file, written whole under a temporary
// name and renamed over the old one, so that a crash mid-write leaves the previous table.
class SeriesStore {
public:
    // The file in the user's data folder (QStandardPaths::AppDataLocation).
    static QString DefaultPath();

    explicit SeriesStore(QString path);

    struct Loaded {
        std::optional<SeriesState> state;
        // The series' name kept with the table, empty when it has none.
        QString name;
        // When the file could not be read: what happened to it, for the user.
        QString problem;
    };
    // The kept table, nothing when there is none. A damaged file is renamed aside (never
    // deleted), and the problem says where it went.
    Loaded Load() const;
    // Throws trevian::Exception when the file cannot be written; the old one stays.
    void Save(const SeriesState& state, const QString& name = QString()) const;

    const QString& Path() const { return path_; }

private:
    QString path_;
};

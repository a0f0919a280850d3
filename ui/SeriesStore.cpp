/*
 * Keeps the data table in one JSON file and brings it back at the next start. Save writes the
 * format mark, version, first year and values that Parse later insists on, so the two must change
 * together. Load hands over either a complete table or none, and a file that Parse refuses is
 * moved aside so that its contents survive the next Save.
 */
#include "SeriesStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include "Exceptions.h"

namespace {

const QString Format = QStringLiteral("trevian-series");
// Parse accepts exactly this number, so raising it alone would make Load treat every file kept so
// far as damaged.
constexpr int Version = 1;
// A kept table of the largest size is a few tens of kilobytes; anything much larger is not ours.
constexpr qint64 MaxFileBytes = 1 << 20;

// All or nothing: one wrong field or entry refuses the whole file. nameOut may already be set when
// a bad value ends the parsing, so it counts only together with a returned state.
std::optional<SeriesState> Parse(const QByteArray& bytes, QString& nameOut) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue year = object.value(QStringLiteral("firstYear"));
    const QJsonValue values = object.value(QStringLiteral("values"));
    // Missing fields read as an empty string or 0 and fail here. toInt gives 0 for a number that
    // is not whole, so a year of 1990.5 differs from its toInt and is refused.
    if (object.value(QStringLiteral("format")).toString() != Format ||
        object.value(QStringLiteral("version")).toInt() != Version || !year.isDouble() ||
        year.toDouble() != year.toInt() || year.toInt() < kMinFirstYear ||
        year.toInt() > kMaxFirstYear || !values.isArray() ||
        values.toArray().size() > kMaxSeriesRows) {
        return std::nullopt;
    }
    // The name came later than the format's first version: a file without one is unnamed, and a
    // program that knows no name reads the rest of the file as before.
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isUndefined() && !name.isString()) {
        return std::nullopt;
    }
    SeriesState state;
    state.firstYear = year.toInt();
    nameOut = name.toString();
    // Values are kept as strings, so that a cell comes back just as it was typed; a bare JSON
    // number is refused.
    for (const QJsonValue& value : values.toArray()) {
        if (!value.isString()) {
            return std::nullopt;
        }
        state.values << value.toString();
    }
    return state;
}

} // namespace

QString SeriesStore::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/series.json");
}

SeriesStore::SeriesStore(QString path) : path_(std::move(path)) {}

SeriesStore::Loaded SeriesStore::Load() const {
    QFile file(path_);
    // No file is the normal state before the first Save, so it is not reported as a problem.
    if (!file.exists()) {
        return {};
    }
    std::optional<SeriesState> state;
    QString seriesName;
    if (file.open(QIODevice::ReadOnly) && file.size() <= MaxFileBytes) {
        state = Parse(file.read(MaxFileBytes + 1), seriesName);
    }
    // Closed before the rename below, since some platforms refuse to rename an open file.
    file.close();
    if (state) {
        return {state, seriesName, {}};
    }
    // Each damaged file keeps a name of its own; none is ever overwritten.
    QString aside = path_ + QStringLiteral(".damaged");
    // If series.json.damaged is taken, the next names tried are series.json.damaged-2, then -3,
    // until one is free.
    for (int k = 2; QFile::exists(aside); ++k) {
        aside = path_ + QStringLiteral(".damaged-%1").arg(k);
    }
    const QString name = QDir::toNativeSeparators(aside);
    if (QFile::rename(path_, aside)) {
        return {std::nullopt,
                {},
                QStringLiteral("Сохранённая таблица данных повреждена и не может быть прочитана. "
                               "Файл отложен под именем «%1», таблица начата заново")
                    .arg(name)};
    }
    // The rename failed, so the file is still in its place and the message names its own path.
    return {std::nullopt,
            {},
            QStringLiteral("Сохранённая таблица данных «%1» повреждена и не может быть прочитана; "
                           "таблица начата заново")
                .arg(QDir::toNativeSeparators(path_))};
}

void SeriesStore::Save(const SeriesState& state, const QString& name) const {
    QJsonArray values;
    for (const QString& value : state.values) {
        values.append(value);
    }
    QJsonObject object{{QStringLiteral("format"), Format},
                       {QStringLiteral("version"), Version},
                       {QStringLiteral("firstYear"), state.firstYear},
                       {QStringLiteral("values"), values}};
    // Only a named table has the field, so an unnamed one is written exactly as before.
    if (!name.isEmpty()) {
        object.insert(QStringLiteral("name"), name);
    }
    // The folder may not exist yet. A failure here needs no check of its own, because the open
    // below then fails and reports it.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    // The tests run in this order and stop at the first failure. Only commit replaces the old
    // file; without it QSaveFile discards what was written.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
        throw trevian::Exception(("Не удалось сохранить таблицу данных в «" +
                                  QDir::toNativeSeparators(path_) + "»: " + file.errorString())
                                     .toStdString());
    }
}

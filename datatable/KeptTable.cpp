#include "datatable/KeptTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstdint>
#include <string>

#include "exchange/AtomicFile.h"
#include "errors/Exceptions.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/SystemFiles.h"

namespace trevian {

namespace {

const QString Format = QStringLiteral("trevian-series");
constexpr int Version = 1;
// Load reads, and Save writes, files up to this size, so that whatever is written reads back: a
// thousand rows of the longest text a cell's editor takes, every character escaped, stay below
// it, and a larger table is refused with a message rather than written.
constexpr qint64 MaxFileBytes = qint64{256} << 20;

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

struct FileBytes {
    bool exists = false;
    // Why an existing file could not be read; 0 when it was.
    int error = 0;
    QByteArray bytes;
};

FileBytes ReadFile(const QString& path) {
    namespace files = ::trevian::exchange::files;
    FileBytes file;
    // Not blocking, so that a FIFO in its place does not hang the window.
    const int fd = files::OpenForReading(files::PathFromUtf8(path.toStdString()), true);
    if (fd < 0) {
        file.exists = errno != ENOENT;
        file.error = errno;
        return file;
    }
    file.exists = true;
    files::Status info;
    if (!files::StatusOfOpen(fd, info)) {
        file.error = errno;
    } else if (info.kind == files::Kind::Folder) {
        file.error = EISDIR;
    } else if (info.kind != files::Kind::Regular) {
        file.error = ENODEV;
    } else if (info.size > static_cast<std::uint64_t>(MaxFileBytes)) {
        file.error = EFBIG;
    }
    while (file.error == 0) {
        char piece[1 << 16];
        const ssize_t got = files::Read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            file.error = errno;
        } else if (got == 0) {
            break;
        } else if (file.bytes.size() + got > MaxFileBytes) {
            file.error = EFBIG;
        } else {
            file.bytes.append(piece, got);
        }
    }
    files::Close(fd);
    if (file.error != 0) {
        file.bytes.clear();
    }
    return file;
}

QString ReadReason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на чтение");
    case EISDIR:
        return QStringLiteral("на этом месте папка");
    case ENODEV:
        return QStringLiteral("это не обычный файл");
    case EFBIG:
        return QStringLiteral("он больше 256 МБ");
    default:
        return QString::fromStdString(exchange::AtomicFile::Reason(error));
    }
}

QByteArray Digest(const FileBytes& file) {
    if (!file.exists) {
        return {};
    }
    // The size joins the hash, so that no file's digest is empty.
    return QByteArray::number(file.bytes.size()) + ':' +
           QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256);
}

struct Parsed {
    std::optional<SeriesState> state;
    // A table of this program written by a later version: intact, only not ours to read.
    int newerVersion = 0;
    // The series' name, empty when the table has none.
    QString name = {};
};

Parsed Parse(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {};
    }
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (object.value(QStringLiteral("format")).toString() == Format && version.isDouble() &&
        version.toDouble() == version.toInt() && version.toInt() > Version) {
        return {std::nullopt, version.toInt()};
    }
    const QJsonValue year = object.value(QStringLiteral("firstYear"));
    const QJsonValue values = object.value(QStringLiteral("values"));
    if (object.value(QStringLiteral("format")).toString() != Format || version.toInt() != Version ||
        !year.isDouble() || year.toDouble() != year.toInt() || year.toInt() < kMinFirstYear ||
        year.toInt() > kMaxFirstYear || !values.isArray() ||
        values.toArray().size() > kMaxSeriesRows) {
        return {};
    }
    // The name came later than the format's first version: a file without one is unnamed, and a
    // program that knows no name reads the rest of the file as before.
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isUndefined() && !name.isString()) {
        return {};
    }
    SeriesState state;
    state.firstYear = year.toInt();
    for (const QJsonValue& value : values.toArray()) {
        if (!value.isString()) {
            return {};
        }
        state.values << value.toString();
    }
    return {state, 0, name.toString()};
}

QByteArray Serialise(const SeriesState& state, const QString& name) {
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
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Writes through the one safe writer; its errors become the kept table's own message.
void WriteTable(const QString& path, const QByteArray& bytes) {
    const auto fail = [&](const QString& reason) {
        throw Exception(("Не удалось сохранить таблицу данных в «" + Shown(path) + "»: " + reason)
                            .toStdString());
    };
    if (bytes.size() > MaxFileBytes) {
        fail(QStringLiteral("таблица больше 256 МБ"));
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        exchange::AtomicFile file(exchange::files::PathFromUtf8(path.toStdString()));
        file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        file.Commit();
    } catch (const exchange::EOutputError& error) {
        fail(QString::fromStdString(error.Reason().empty() ? error.Message() : error.Reason()));
    }
}

} // namespace

QString KeptTable::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/series.json");
}

KeptTable::KeptTable(QString path) : path_(std::move(path)) {}

KeptTable::Loaded KeptTable::Load() {
    refusal_.clear();
    const FileBytes file = ReadFile(path_);
    known_ = Digest(file);
    if (!file.exists) {
        return {};
    }
    if (file.error != 0) {
        refusal_ = QStringLiteral("Таблица данных не сохраняется: файл «%1» не удалось прочитать")
                       .arg(Shown(path_));
        return {std::nullopt,
                {},
                QStringLiteral("Сохранённую таблицу данных «%1» не удалось прочитать: %2. Файл "
                               "оставлен на месте, и, пока он там, таблица этого окна не "
                               "сохраняется")
                    .arg(Shown(path_), ReadReason(file.error))};
    }
    const Parsed parsed = Parse(file.bytes);
    if (parsed.state) {
        return {parsed.state, parsed.name, {}};
    }
    if (parsed.newerVersion > 0) {
        // Saving over it would lose a table the user may open with the newer version.
        refusal_ = QStringLiteral("Таблица данных не сохраняется: файл «%1» записан более новой "
                                  "версией программы")
                       .arg(Shown(path_));
        return {std::nullopt,
                {},
                QStringLiteral("Сохранённая таблица данных «%1» записана более новой версией "
                               "программы (формат %2), эта версия её не читает. Файл оставлен на "
                               "месте, и таблица этого окна в него не сохраняется")
                    .arg(Shown(path_))
                    .arg(parsed.newerVersion)};
    }
    // Each damaged file keeps a name of its own; none is ever overwritten.
    QString aside = path_ + QStringLiteral(".damaged");
    for (int k = 2; QFileInfo::exists(aside); ++k) {
        aside = path_ + QStringLiteral(".damaged-%1").arg(k);
    }
    if (QFile::rename(path_, aside)) {
        known_.clear();
        return {std::nullopt,
                {},
                QStringLiteral("Сохранённая таблица данных повреждена и не может быть прочитана. "
                               "Файл отложен под именем «%1», таблица начата заново")
                    .arg(Shown(aside))};
    }
    return {std::nullopt,
            {},
            QStringLiteral("Сохранённая таблица данных «%1» повреждена и не может быть прочитана; "
                           "таблица начата заново")
                .arg(Shown(path_))};
}

bool KeptTable::Unchanged() const {
    return Digest(ReadFile(path_)) == known_;
}

std::optional<SeriesState> KeptTable::ReadCurrent(QString* name) const {
    const FileBytes file = ReadFile(path_);
    if (!file.exists || file.error != 0) {
        return std::nullopt;
    }
    Parsed parsed = Parse(file.bytes);
    if (name != nullptr) {
        *name = parsed.name;
    }
    return parsed.state;
}

void KeptTable::Adopt() {
    known_ = Digest(ReadFile(path_));
}

void KeptTable::Save(const SeriesState& state, const QString& name) {
    if (!refusal_.isEmpty()) {
        throw Exception(refusal_.toStdString());
    }
    FileBytes written;
    written.exists = true;
    written.bytes = Serialise(state, name);
    WriteTable(path_, written.bytes);
    known_ = Digest(written);
}

QString KeptTable::AsideName() const {
    QString aside = path_ + QStringLiteral(".other");
    for (int k = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++k) {
        aside = path_ + QStringLiteral(".other-%1").arg(k);
    }
    return aside;
}

void KeptTable::SaveAs(const QString& name, const SeriesState& state,
                       const QString& seriesName) const {
    WriteTable(name, Serialise(state, seriesName));
}

void KeptTable::MoveTo(const QString& name) const {
    if (!QFile::rename(path_, name)) {
        throw Exception(QStringLiteral("Не удалось переложить таблицу данных «%1» в «%2»")
                            .arg(Shown(path_), Shown(name))
                            .toStdString());
    }
}

} // namespace trevian

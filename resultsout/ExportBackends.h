#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <filesystem>
#include <functional>

#include "results/ResultsTable.h"

class QPagedPaintDevice;
class QPainter;
class QWidget;

namespace trevian {

// The ways out that need Qt SVG, Qt Print Support or libxlsxwriter. They live in a module of their
// own, loaded on first use, so that the program does not load those libraries at every start.
class ExportBackends {
public:
    // Written beside the target and renamed; failures throw exchange::EOutputError.
    virtual void SaveXlsx(const results::ResultsTable& table,
                          const std::filesystem::path& target) = 0;
    // An SVG drawing of `size` logical pixels at `dotsPerInch`, drawn by `paint`.
    virtual QByteArray Svg(QSize size, int dotsPerInch, const QString& title,
                           const std::function<void(QPainter&)>& paint) = 0;
    // The standard print preview, A4 portrait, with its print dialog; `paint` draws the document
    // onto the printer whenever the preview or the printout needs it. Returns when it is closed.
    virtual void PrintWithPreview(QWidget* parent, const QString& title,
                                  const std::function<void(QPagedPaintDevice&)>& paint) = 0;

protected:
    ~ExportBackends() = default;
};

// The name of the module's one entry point: ExportBackends* (*)().
inline constexpr char ExportBackendsEntry[] = "trevian_export_backends";

// The module, loaded on the first call; throws with a Russian message when it cannot be loaded.
ExportBackends& LoadExportBackends();

} // namespace trevian

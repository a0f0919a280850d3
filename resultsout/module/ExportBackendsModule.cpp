/*
 * Implements the ExportBackends interface with Qt's SVG and print classes and the results
 * library's XLSX writer, and hands it out through one C entry point. For SVG and printing the
 * caller supplies a paint callback; the code here prepares the device, runs the callback on it and
 * finishes the output. The object has no fields, so calls share no state.
 */
#include "resultsout/ExportBackends.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#if TREVIAN_HAVE_SVG
#include <QSvgGenerator>
#endif
#include <stdexcept>

#include "results/ResultsFiles.h"

namespace trevian {

namespace {

class Backends final : public ExportBackends {
public:
    void SaveXlsx(const results::ResultsTable& table,
                  const std::filesystem::path& target) override {
        results::SaveXlsx(table, target);
    }

#if TREVIAN_HAVE_SVG
    QByteArray Svg(QSize size, int dotsPerInch, const QString& title,
                   const std::function<void(QPainter&)>& paint) override {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        // With the view box equal to the size, one painter unit is one pixel. The resolution sets
        // the physical size: 960 pixels at 96 dpi come out 254 mm wide.
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setResolution(dotsPerInch);
        generator.setTitle(title);
        generator.setDescription(QStringLiteral("Тревиан v 1.0"));
        QPainter painter(&generator);
        paint(painter);
        // The generator writes the document to the buffer when painting ends, so data() must come
        // after this.
        painter.end();
        return buffer.data();
    }
#else
    // A build made without Qt SVG (its source was not to be had) cannot write the format.
    QByteArray Svg(QSize, int, const QString&, const std::function<void(QPainter&)>&) override {
        throw std::runtime_error("в этой сборке нет записи SVG: она собрана без модуля Qt SVG");
    }
#endif

    void PrintWithPreview(QWidget* parent, const QString& title,
                          const std::function<void(QPagedPaintDevice&)>& paint) override {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(title);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPrintPreviewDialog preview(&printer, parent);
        preview.setWindowTitle(title);
        // The preview emits this whenever it needs the pages, so paint may run more than once.
        // Capturing by reference works because exec() returns only when the dialog closes.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&](QPrinter* target) { paint(*target); });
        preview.exec();
    }
};

} // namespace

} // namespace trevian

extern "C" TREVIAN_MODULE_ENTRY trevian::ExportBackends*
trevian_export_backends() {
    // Created on the first call and kept until the program ends; callers share this one object and
    // must not delete it.
    static trevian::Backends backends;
    return &backends;
}

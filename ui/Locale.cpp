/*
 * Maps a locale's decimal point to the analysis code's separator and installs Qt's own
 * translations for the system locale.
 */
#include "ui/Locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "analysis/DecimalSeparator.h"

namespace trevian {

DecimalSeparator DecimalSeparatorOf(const QLocale& locale) {
    return DecimalSeparatorFrom(locale.decimalPoint().toStdString());
}

void LoadQtTranslations() {
    // Parented to the application because installTranslator takes no ownership and the translator
    // must outlive this call.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

} // namespace trevian

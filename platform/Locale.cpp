/*
 * Passes the system locale's decimal point on as UTF-8 text.
 */
#include "Locale.h"

#include <QLocale>

#include "NumberText.h"

namespace trevian {

void ReadDecimalSeparatorFromLocale() {
    SetDecimalSeparator(QLocale::system().decimalPoint().toStdString());
}

} // namespace trevian

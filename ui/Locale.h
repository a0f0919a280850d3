#pragma once

#include "analysis/DecimalSeparator.h"

class QLocale;

namespace trevian {

// The decimal symbol of the given regional settings, as the number texts use it.
DecimalSeparator DecimalSeparatorOf(const QLocale& locale);

// Qt's own texts (context menus and the like) in the user's language, where Qt has them.
void LoadQtTranslations();

} // namespace trevian

#pragma once

namespace trevian {

// Reads the decimal symbol of the user's regional settings into the number texts' separator.
void ReadDecimalSeparatorFromLocale();

// Qt's own texts (context menus and the like) in the user's language, where Qt has them.
void LoadQtTranslations();

} // namespace trevian

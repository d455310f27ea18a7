#pragma once
// Qt's own texts (standard buttons, the file picker, the text fields' context menus) and its
// number and date formats in the interface language: Qt's default locale, and one translator
// of Qt's tables that answers from the current language's table.
#include <QString>

namespace TraductionsQt {

// Qt's default locale becomes the language's and Qt's texts come from its table from now on.
// Sends no LanguageChange: the caller tells the widgets.
void choisirLangue(const QString& code);

} // namespace TraductionsQt

#pragma once

class QCoreApplication;

namespace tintel {

// Qt's own Japanese texts for its dialogs (file dialogs, the replace question, the colour
// and progress dialogs, message box buttons), whatever the desktop's language, so that they
// read like the rest of the program. Loaded from Qt's translations folder; the translator
// lives as long as application. False when the translations are not installed.
bool LoadJapaneseQtTranslations(QCoreApplication& application);

}  // namespace tintel

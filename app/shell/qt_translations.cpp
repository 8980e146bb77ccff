#include "app/shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tintel {

bool LoadJapaneseQtTranslations(QCoreApplication& application) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // "qt_ja" gathers the catalogues of every Qt module; a Qt with qtbase alone has that one.
  for (const char* name : {"qt_ja", "qtbase_ja"}) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QString::fromLatin1(name), folder) &&
        QCoreApplication::installTranslator(translator)) {
      return true;
    }
    delete translator;
  }
  return false;
}

}  // namespace tintel

#include "gui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace dtg {

QString qtTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

std::unique_ptr<QTranslator> loadQtTranslation(const QLocale& locale) {
    const QString folder = qtTranslationsFolder();
    auto translator = std::make_unique<QTranslator>();
    // Tries qtbase_<lang>_<territory>, then qtbase_<lang>, for each of the locale's UI languages.
    // The C locale (no LANG set) has no translation and falls through to Japanese.
    if (locale.language() != QLocale::C &&
        translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        return translator;
    }
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                         QStringLiteral("_"), folder)) {
        return translator;
    }
    return nullptr;
}

bool installQtTranslation(QCoreApplication& app, const QLocale& locale) {
    std::unique_ptr<QTranslator> translator = loadQtTranslation(locale);
    if (!translator) {
        return false;
    }
    QTranslator* kept = translator.release();
    kept->setParent(&app);
    return QCoreApplication::installTranslator(kept);
}

}  // namespace dtg

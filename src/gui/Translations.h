// Qt's own texts (the folder dialog's buttons, labels and context menu) in the user's language:
// the translation that Qt ships for the system locale, Japanese when it has none for that locale
// (the tool is made for Japanese users). The files come from the Debian package
// qt6-translations-l10n (/usr/share/qt6/translations/qtbase_*.qm).
#pragma once

#include <memory>

#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace dtg {

// The folder that holds Qt's translations (qtbase_ja.qm and the others).
QString qtTranslationsFolder();

// Qt's translation (qtbase) for `locale`, or the Japanese one when `locale` has none; null when
// not even that can be loaded (the translations are not installed).
std::unique_ptr<QTranslator> loadQtTranslation(const QLocale& locale = QLocale::system());

// Installs loadQtTranslation() of the system locale into `app`, which keeps it. False when no
// translation could be loaded; Qt's texts then stay English.
bool installQtTranslation(QCoreApplication& app, const QLocale& locale = QLocale::system());

}  // namespace dtg

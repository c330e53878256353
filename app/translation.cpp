/*
 * Installs a translator for the English interface and none for Chinese, and reports a catalogue
 * that fails to load.
 */
#include "app/translation.h"

#include <QCoreApplication>
#include <QTranslator>

QString installTranslation(QCoreApplication& app, UiLanguage language) {
    if (language == UiLanguage::Chinese)
        return {};
    // The translator is parented to the application, so it lives as long as the application; it is
    // deleted at once if loading fails.
    auto* translator = new QTranslator(&app);
    const QString catalogue = QStringLiteral(":/i18n/zantrel_en.qm");
    if (!translator->load(catalogue)) {
        delete translator;
        return QStringLiteral("cannot load the English catalogue %1").arg(catalogue);
    }
    QCoreApplication::installTranslator(translator);
    return {};
}

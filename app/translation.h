#pragma once

#include "app/language.h"

#include <QString>

class QCoreApplication;

// Installs the catalogue of `language` into `app`: none for Chinese, the
// language the texts are written in; the English one built into the program
// otherwise. Returns an empty text on success, else what went wrong.
QString installTranslation(QCoreApplication& app, UiLanguage language);

/*
 * Turns the program's arguments into a CommandLine value without opening any window. Help and
 * version requests become text to print, and mistakes become an error message with exit code 2.
 * Valid options fill the settings path, start page and language. Page names are checked against
 * one fixed table of aliases and object names, and the same table supplies the choice list shown
 * in help and in errors.
 */
#include "app/command_line.h"

#include <QCommandLineParser>

namespace {

// Alias and object name of each page --page accepts, in the order pageAliases hands out; help and
// error texts list them in this order too.
constexpr PageAlias kPages[] = {
    {"rt", "RTCalc"},
    {"led", "LEDCoder"},
    {"resistor", "ColorResister"},
    {"hexbin", "tsHexBin"},
    {"serial", "tsCOMTest"},
    {"monitor", "tsSerialMon"},
    {"hexeditor", "tsHexEditor"},
    {"hexsettings", "tsHexEDSettings"},
};

// One "  alias (objectName)" line per page, e.g. "  rt (RTCalc)", appended to the --page help and
// to the unknown-page error.
QString pageChoices() {
    QString text;
    for (const PageAlias& p : kPages)
        text +=
            QStringLiteral("  %1 (%2)\n").arg(QLatin1String(p.alias), QLatin1String(p.objectName));
    return text;
}

// Every rejected command line ends here: the Fail action, exit code 2, and the message meant for
// stderr.
CommandLine failure(const QString& message) {
    CommandLine result;
    result.action = CommandLine::Action::Fail;
    result.output = message;
    result.exitCode = 2;
    return result;
}

} // namespace

std::span<const PageAlias> pageAliases() {
    return kPages;
}

// The returned spelling comes from the table, so "SERIAL" and "tscomtest" both give "tsCOMTest".
std::optional<QString> pageObjectName(const QString& name) {
    for (const PageAlias& p : kPages) {
        if (name.compare(QLatin1String(p.alias), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String(p.objectName), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(p.objectName);
    }
    return std::nullopt;
}

CommandLine parseCommandLine(const QStringList& arguments, const QString& version) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zantrel: a toolbox for firmware engineers."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Show the version and exit."));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Use FILE as the settings file (created when missing)."),
        QStringLiteral("FILE"));
    const QCommandLineOption page(QStringLiteral("page"),
                                  QStringLiteral("Start on page NAME:\n") + pageChoices(),
                                  QStringLiteral("NAME"));
    parser.addOption(help);
    parser.addOption(versionOption);
    parser.addOption(settings);
    const QCommandLineOption lang(
        QStringLiteral("lang"),
        QStringLiteral("Interface language: zh (Chinese) or en (English). Without it, the "
                       "language chosen on the About page, else the system's."),
        QStringLiteral("LANG"));
    parser.addOption(page);
    parser.addOption(lang);

    // The parse result is kept rather than acted on at once, so -h or -v on an otherwise bad line
    // still shows help or version.
    const bool parsed = parser.parse(arguments);
    // Help and version win over everything else, even a mistake elsewhere.
    if (parser.isSet(help)) {
        CommandLine result;
        result.action = CommandLine::Action::ShowHelp;
        // The usage line would name the program by the path it was started
        // with; the installed name reads better.
        const QString text = parser.helpText();
        // Everything from the first newline of the generated text onward is kept, so only its
        // first, usage line is swapped.
        result.output = QStringLiteral("Usage: zantrel [options]") + text.mid(text.indexOf(u'\n'));
        return result;
    }
    if (parser.isSet(versionOption)) {
        CommandLine result;
        result.action = CommandLine::Action::ShowVersion;
        result.output = QStringLiteral("zantrel %1\n").arg(version);
        return result;
    }
    if (!parsed)
        return failure(
            QStringLiteral("zantrel: %1\nTry 'zantrel --help'.\n").arg(parser.errorText()));
    // Only options are taken; any bare word is refused, and the first one is named in the message.
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("zantrel: unexpected argument '%1'\nTry 'zantrel --help'.\n")
                           .arg(parser.positionalArguments().first()));

    CommandLine result;
    if (parser.isSet(settings)) {
        result.settingsPath = parser.value(settings);
        // An empty value is refused, because an empty settingsPath means to callers that no file
        // was given.
        if (result.settingsPath.isEmpty())
            return failure(QStringLiteral("zantrel: --settings needs a file name\n"));
    }
    if (parser.isSet(page)) {
        const QString name = parser.value(page);
        const std::optional<QString> objectName = pageObjectName(name);
        if (!objectName)
            return failure(QStringLiteral("zantrel: unknown page '%1'; choose one of:\n%2")
                               .arg(name, pageChoices()));
        result.startPage = *objectName;
    }
    if (parser.isSet(lang)) {
        const QString code = parser.value(lang);
        // An empty optional from languageFromCode marks an unknown code.
        result.language = languageFromCode(code.toStdString());
        if (!result.language)
            return failure(
                QStringLiteral("zantrel: unknown language '%1'; choose zh or en\n").arg(code));
    }
    // The action stays Run with exit code 0, and options not given keep their defaults.
    return result;
}

/*
 * Decides which settings file the program uses and supplies the real file-system checks for that
 * decision. chooseSettingsLocation takes the command-line path if one is given; otherwise it
 * prefers a file beside the executable unless the executable sits in a package folder, and falls
 * back to the user's configuration folder. folderOf and isSystemProgramFolder feed that choice.
 */
#include "app/settings_location.h"

#include "app/ini_file.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <array>

namespace {

QString toQt(const std::string& s) {
    return QString::fromStdString(s);
}

// Returns the text before the last slash: "/opt/z/zantrel" gives "/opt/z", "/zantrel" gives "/",
// and a bare "zantrel" gives ".".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

SettingsFileSystem realSettingsFileSystem() {
    SettingsFileSystem fs;
    fs.exists = [](const std::string& path) { return QFileInfo::exists(toQt(path)); };
    fs.writable = [](const std::string& path) {
        const QFileInfo info(toQt(path));
        return info.exists() && info.isWritable();
    };
    return fs;
}

bool isSystemProgramFolder(const std::string& folder) {
    static const std::array<const char*, 8> kFolders = {
        "/usr/bin",   "/usr/sbin", "/usr/local/bin", "/usr/local/sbin",
        "/usr/games", "/bin",      "/sbin",          "/usr/libexec"};
    // cleanPath drops a trailing slash and resolves . and .. parts, so "/usr/bin/" and
    // "/usr/local/../bin" both match "/usr/bin".
    const QString clean = QDir::cleanPath(toQt(folder));
    for (const char* f : kFolders) {
        if (clean == QLatin1String(f))
            return true;
    }
    return false;
}

SettingsLocation chooseSettingsLocation(const std::string& commandLinePath,
                                        const std::string& executablePath,
                                        const std::string& userConfigFolder,
                                        const SettingsFileSystem& fs) {
    if (!commandLinePath.empty())
        return {commandLinePath, SettingsPlace::CommandLine};

    const std::string user = userConfigFolder + "/" + kSettingsFileName;
    const std::string beside = settingsPathFor(executablePath);
    const std::string programFolder = folderOf(executablePath);
    if (!isSystemProgramFolder(programFolder)) {
        if (fs.exists(beside) && fs.writable(beside))
            return {beside, SettingsPlace::BesideProgram};
        // A new file beside the program is chosen only when neither settings file exists yet; once
        // a user file exists it stays in use, and a folder that cannot be written sends the choice
        // to the user folder.
        if (!fs.exists(beside) && !fs.exists(user) && fs.writable(programFolder))
            return {beside, SettingsPlace::BesideProgram};
    }
    return {user, SettingsPlace::UserConfig};
}

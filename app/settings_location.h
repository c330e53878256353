#pragma once

#include <functional>
#include <string>

// Where the settings file lives. Beside the executable when that can work (the
// program stays portable: copy the folder and the settings go with it),
// otherwise in the user's configuration folder; a path given on the command
// line overrides both.
enum class SettingsPlace { CommandLine, BesideProgram, UserConfig };

struct SettingsLocation {
    std::string path;
    SettingsPlace place = SettingsPlace::UserConfig;
};

// What the choice needs to know about the file system; tests pass their own
// predicates (root may write anywhere, so "not writable" cannot be made real).
struct SettingsFileSystem {
    std::function<bool(const std::string&)> exists;
    // A file that exists and may be written, or a folder new files may be
    // created in.
    std::function<bool(const std::string&)> writable;
};

// The predicates on the real file system.
SettingsFileSystem realSettingsFileSystem();

// True for the folders a package installs programs into (/usr/bin and the
// like). Root may write there, but settings never belong there.
bool isSystemProgramFolder(const std::string& folder);

// `commandLinePath` is the --settings value (empty when not given);
// `userConfigFolder` is the per-user folder, such as ~/.config/zantrel.
// Beside the program: the file there exists and is writable, or the folder is
// writable and neither settings file exists yet. Otherwise the user's folder.
SettingsLocation chooseSettingsLocation(const std::string& commandLinePath,
                                        const std::string& executablePath,
                                        const std::string& userConfigFolder,
                                        const SettingsFileSystem& fs);

// The file name inside the user's configuration folder.
inline constexpr const char* kSettingsFileName = "zantrel.INI";

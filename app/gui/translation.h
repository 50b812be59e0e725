// The window's language. Its texts are Chinese in the code (tr("中文")); an English
// translation (qifeng_en.ts, built into the program) is installed when the locale's language
// of messages is English, and Chinese stays for every other locale, the C locale included.
#pragma once
class QCoreApplication;

namespace app {

enum class Language { Chinese, English };

// The language of messages as gettext finds it: the first of LC_ALL, LC_MESSAGES and LANG
// that is set; C or POSIX (or none) is Chinese. Otherwise LANGUAGE, a list such as
// "fr:en_GB:zh", decides when set: its first entry in English or Chinese; none of them gives
// Chinese. Without LANGUAGE the locale's own language: English when it begins with "en".
// getenv: the environment to read, the process's own when null.
Language MessagesLanguage(const char* (*getenv)(const char*) = nullptr);

// Installs the translators of a language on app: for Chinese, Qt's own Chinese texts (the
// buttons and dialogs Qt draws); for English, the window's English texts (Qt's own are
// English already). False when a translation could not be loaded.
bool InstallTranslations(QCoreApplication& app, Language language);

// Whether the window's texts are translated (a translation of them is installed): its own
// Chinese texts fit its design positions, a translation's may not.
bool WindowTranslated();

}  // namespace app

/*
 * Chooses the window's language from the environment, loads the matching translator into the
 * application and tells whether a translation is in force. The choice reads variables and changes
 * nothing, so it can be tested with a substitute getenv.
 */
#include "app/gui/translation.h"

#include <QCoreApplication>
#include <QTranslator>
#include <cstdlib>
#include <string>

#include "app/gui/mainwindow.h"

namespace app {

namespace {

// "en_US.UTF-8", "en", "english" all give "en": the letters before _ . @ or :.
std::string LanguageCode(const std::string& locale) {
  return locale.substr(0, locale.find_first_of("_.@:"));
}

}  // namespace

Language MessagesLanguage(const char* (*getenv)(const char*)) {
  auto var = [&](const char* name) {
    const char* v = getenv ? getenv(name) : std::getenv(name);
    return std::string(v ? v : "");
  };
  std::string locale = var("LC_ALL");
  if (locale.empty()) locale = var("LC_MESSAGES");
  if (locale.empty()) locale = var("LANG");
  const std::string own = LanguageCode(locale);
  // Tested before LANGUAGE is read, so LANG=C with LANGUAGE=en stays Chinese; "C.UTF-8" is cut to
  // "C" and counts too.
  if (own.empty() || own == "C" || own == "POSIX") return Language::Chinese;
  const std::string list = var("LANGUAGE");
  if (list.empty()) return own == "en" ? Language::English : Language::Chinese;
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    const std::string code = LanguageCode(list.substr(at, end - at));
    if (code == "en") return Language::English;
    if (code == "zh") return Language::Chinese;
    // After the last entry this is list.size() + 1, which ends the loop; an empty entry matches
    // neither language and is passed over.
    at = end + 1;
  }
  return Language::Chinese;
}

bool InstallTranslations(QCoreApplication& app, Language language) {
  if (language == Language::Chinese) return InstallQtTranslations(app);
  auto* t = new QTranslator(&app);
  if (!t->load(":/i18n/qifeng_en.qm")) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  return true;
}

bool WindowTranslated() {
  const char* text = "创建视频";
  // translate returns the source text when no translator knows it, so a difference means a
  // translation is installed.
  return QCoreApplication::translate("app::TF_QUINTARO", text) != QString::fromUtf8(text);
}

}  // namespace app

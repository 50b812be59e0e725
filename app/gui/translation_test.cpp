// The window's language: which locale gives which, and the texts each one shows.
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>
#include <map>
#include <string>

#include "app/gui/translation.h"

using namespace app;

namespace {

std::map<std::string, std::string> g_env;
const char* FakeEnv(const char* name) {
  const auto it = g_env.find(name);
  return it == g_env.end() ? nullptr : it->second.c_str();
}

// Back to no translation at all.
void RemoveTranslators() {
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
}

}  // namespace

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void languageOfTheLocale();
  void englishAndChineseTexts();
};

void TranslationTest::languageOfTheLocale() {
  const struct {
    std::map<std::string, std::string> env;
    Language want;
  } cases[] = {
      {{{"LANG", "en_US.UTF-8"}}, Language::English},
      {{{"LANG", "en_GB"}}, Language::English},
      {{{"LANG", "en"}}, Language::English},
      {{{"LANG", "C"}}, Language::Chinese},
      {{{"LANG", "C.UTF-8"}}, Language::Chinese},
      {{{"LANG", "POSIX"}}, Language::Chinese},
      {{}, Language::Chinese},
      {{{"LANG", "zh_CN.UTF-8"}}, Language::Chinese},
      {{{"LANG", "de_DE.UTF-8"}}, Language::Chinese},
      {{{"LANG", "eo.UTF-8"}}, Language::Chinese},  // Esperanto is not English
      // LC_ALL before LC_MESSAGES before LANG; an empty one counts as unset.
      {{{"LANG", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, Language::English},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, Language::Chinese},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "C"}}, Language::Chinese},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", ""}}, Language::English},
      // LANGUAGE: its first entry we speak, unless the locale is C.
      {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_GB:zh"}}, Language::English},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:en"}}, Language::English},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_CN:en"}}, Language::Chinese},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr"}}, Language::Chinese},
      {{{"LANG", "C"}, {"LANGUAGE", "en"}}, Language::Chinese},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", ""}}, Language::English},
  };
  for (const auto& c : cases) {
    g_env = c.env;
    QString env;
    for (const auto& [k, v] : c.env) env += QString::fromStdString(k + "=" + v + " ");
    QVERIFY2(MessagesLanguage(FakeEnv) == c.want, qPrintable(env));
  }
}

void TranslationTest::englishAndChineseTexts() {
  QCoreApplication& app = *QCoreApplication::instance();
  const auto text = [](const char* source) {
    return QCoreApplication::translate("app::TF_QUINTARO", source);
  };
  const auto cancel = [] {
    QMessageBox box(QMessageBox::Warning, "t", "x", QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text();
  };

  QVERIFY(InstallTranslations(app, Language::English));
  QCOMPARE(text("创建视频"), QString("Create video"));
  QCOMPARE(text("图片文件夹"), QString("Picture folder"));
  QCOMPARE(cancel(), QString("Cancel"));  // Qt's own, in English
  RemoveTranslators();

  QVERIFY(InstallTranslations(app, Language::Chinese));
  QCOMPARE(text("创建视频"), QString::fromUtf8("创建视频"));
  QCOMPARE(cancel(), QString::fromUtf8("取消"));
  RemoveTranslators();
}

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"

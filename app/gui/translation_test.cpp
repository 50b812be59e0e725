// The window's language: which locale gives which, and the texts each one shows.
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <map>
#include <memory>
#include <string>

#include "app/gui/exportdialog.h"
#include "app/gui/mainwindow.h"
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

// Every text a widget and its children show: titles, captions, items, hints, placeholders.
QStringList Texts(QWidget& top) {
  QStringList out = {top.windowTitle()};
  QList<QWidget*> all = top.findChildren<QWidget*>();
  all.prepend(&top);
  for (QWidget* w : all) {
    out << w->toolTip() << w->property("hint").toString();
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    if (auto* n = qobject_cast<QSpinBox*>(w))
      out << n->prefix() << n->suffix() << n->specialValueText();
  }
  out.removeAll(QString());
  return out;
}

bool HasChinese(const QString& s) {
  for (QChar c : s)
    if ((c.unicode() >= 0x3000 && c.unicode() <= 0x9fff) ||
        (c.unicode() >= 0xff00 && c.unicode() <= 0xffef))
      return true;
  return false;
}

// The main window and the export dialog, as the user first sees them, with the messages the
// window gives when 创建视频 has no file and when a chosen folder has no picture.
struct Window {
  std::unique_ptr<TF_QUINTARO> w;
  std::unique_ptr<TExportDialog> dialog;
  QStringList messages;
  QTemporaryDir empty;

  Window() {
    w = std::make_unique<TF_QUINTARO>();
    w->MessageBoxFn = [this](const QString& t, const QString& c, QMessageBox::StandardButtons,
                             QMessageBox::Icon) {
      messages << t << c;
      return int(QMessageBox::Cancel);
    };
    w->BrowseFolderFn = [this](const QString& caption) -> std::optional<QString> {
      messages << caption;
      return empty.path();
    };
    w->show();
    dialog = std::make_unique<TExportDialog>([] { return RenderOptions(); },
                                             [] { return QSize(640, 360); }, nullptr);
    w->edt_AviFile->clear();
    w->cxButton8Click();  // no video file: a message
    w->edt_PathPropertiesButtonClick();  // a folder without pictures: a message
  }
  QStringList All() const { return Texts(*w) + Texts(*dialog) + messages; }
};

}  // namespace

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void languageOfTheLocale();
  void englishAndChineseTexts();
  void windowInEnglishAndInChinese();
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

// Under English not one Chinese character is left in the window, its dialog or its messages;
// under Chinese the window has its own texts.
void TranslationTest::windowInEnglishAndInChinese() {
  QCoreApplication& app = *QCoreApplication::instance();
  QVERIFY(InstallTranslations(app, Language::English));
  {
    Window e;
    QStringList chinese;
    for (const QString& t : e.All())
      if (HasChinese(t)) chinese << t;
    QVERIFY2(chinese.isEmpty(), qPrintable("not in English: " + chinese.join(" | ")));
    QCOMPARE(e.w->cxButton8->text(), QString("Create video"));
    QVERIFY(e.messages.size() >= 4);
  }
  RemoveTranslators();

  QVERIFY(InstallTranslations(app, Language::Chinese));
  {
    Window c;
    QCOMPARE(c.w->cxButton8->text(), QString::fromUtf8("创建视频"));
    QCOMPARE(c.w->Label4->text(), QString::fromUtf8("图片文件夹"));
    QVERIFY(c.w->windowTitle().startsWith(QString::fromUtf8("图片转视频工具（")));
    QVERIFY(c.messages.join("\n").contains(QString::fromUtf8("没发现图片")));
  }
  RemoveTranslators();
}

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"

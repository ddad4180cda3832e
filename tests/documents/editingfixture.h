#pragma once
// Document windows on the real web lexer for the editing tests: a small
// main window (the shared fake) whose highlighter set makes the web lexers,
// and texts written with "|" where the caret stands.

#include "common/fakemainservices.h"
#include "common/qtapplication.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "lexer/qsci/webLexQsciLexer.h"
#include "lexer/qsci/webLexStyleModel.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QTest>

#include <map>
#include <memory>

// Readable strings in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace kxtest {

// One application for the test binary, however many files include this.
inline const auto* const kEditingApp = AddQtApplication();

class EditingTest : public ::testing::Test {
protected:
  void SetUp() override {
    using kx::lexer::TWebLexClass;
    const std::pair<TSyntaxItem, TWebLexClass> items[] = {
        {TSyntaxItem::Multi, TWebLexClass::Html}, {TSyntaxItem::PHP, TWebLexClass::PhpCli},
        {TSyntaxItem::HTML, TWebLexClass::Html},  {TSyntaxItem::CSS, TWebLexClass::Css},
        {TSyntaxItem::XML, TWebLexClass::Xml},    {TSyntaxItem::JS, TWebLexClass::Es},
    };
    for (const auto& [item, cls] : items)
      models[item] = std::make_unique<TWebLexStyleModel>(cls);
    services.highlighters.setWebFactory([this](TSyntaxItem item, const QFont&, const QColor&, QObject* owner) {
      auto* window = qobject_cast<TMainChildForm*>(owner);
      auto it = models.find(item);
      if (!window || it == models.end())
        return static_cast<QsciLexer*>(nullptr);
      return static_cast<QsciLexer*>(new TWebLexQsciLexer(window->EditMemo()->scintilla(), it->second.get()));
    });
    services.documentSettings.indentText = QStringLiteral("\t");
  }

  void TearDown() override {
    qDeleteAll(services.documents);
    services.documents.clear();
    services.highlighters.setWebFactory(nullptr);
  }

  // A window with `text` ("|" the caret, "\n" breaks) in the highlighter.
  TMainChildForm* Open(const QString& text, TSyntaxItem syntax = TSyntaxItem::Multi) {
    auto* form = new TMainChildForm(services, &services.window);
    services.documents << form;
    services.active = form;
    TTextDocument document;
    document.setLocation(TDocumentLocation::untitled(int(services.documents.size())));
    QString plain = text;
    const qsizetype caret = plain.indexOf(QLatin1Char('|'));
    if (caret >= 0)
      plain.remove(caret, 1);
    document.setText(plain);
    document.setLineBreakFormat(lbfUnix);
    form->LoadDocument(document);
    form->SetSyntax(syntax);
    form->resize(700, 400);
    TEditMemo* editor = form->EditMemo();
    if (caret >= 0)
      editor->setCaretIndex(int(plain.left(caret).count(QLatin1Char('\n')) + caret));
    return form;
  }

  // The text with "\n" breaks and "|" at the caret.
  static QString Shown(TEditMemo* editor) {
    QString text = editor->text();
    text.insert(editor->caretIndex(), QLatin1Char('|'));
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  }

  // Keys as typed: "\n" is Return, everything else its character.
  static void Type(TEditMemo* editor, const QString& keys) {
    QWidget* widget = editor->scintilla();
    for (QChar c : keys) {
      if (c == QLatin1Char('\n'))
        QTest::keyClick(widget, Qt::Key_Return);
      else
        QTest::keyClicks(widget, QString(c));
    }
  }

  FakeMainServices services;
  std::map<TSyntaxItem, std::unique_ptr<TWebLexStyleModel>> models;
};

}  // namespace kxtest

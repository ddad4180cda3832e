/*
 * Test support for the code manager. StringEditor implements TCodeEditor over a single QString.
 * CodeManagerTest builds a TWebLexCodeManager whose posts land in a ManualPoster. Nothing from the
 * parser thread runs on the test thread until Pump drains that poster and serves the manager's
 * waiting calls, so tests move the manager forward only through Pump, PollUntil or WaitIdle.
 * LiveCheckTest adds recorders for the check signals. CoreApplicationEnvironment creates one
 * QCoreApplication for the whole run and deletes it at the end.
 */
#pragma once
// Shared pieces of the code manager tests: a main-thread queue the test
// drains by hand, an editor over a string, and polling with a deadline.

#include "services/threadworker.h"
#include "codeintel/codemanager.h"
#include "codeintel/syntaxcheckrunner.h"
#include "common/manualposter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace kxtest {

class StringEditor : public TCodeEditor {
public:
    explicit StringEditor(QString text = {}) : Content(std::move(text)) {}
    QString Content;
    TCodePosition CaretPos;

    QString Text() const override { return Content; }
    // Counts newlines plus one, so empty text has one line and a trailing newline adds an empty
    // last line.
    int LineCount() const override { return int(Content.count(u'\n')) + 1; }
    // Lines are 1-based. value() returns an empty string for a line out of range instead of
    // failing.
    QString LineText(int line) const override { return Content.split(u'\n').value(line - 1); }
    TCodePosition Caret() const override { return CaretPos; }
    void SetCaret(TCodePosition position) override { CaretPos = position; }
    // Positions are written {column, line}, so this puts the caret at column 1 of the line.
    void GotoLineAndCenter(int line) override { CaretPos = {1, line}; }
    // Line and column are 1-based. Only the target line is edited, then the lines are joined with
    // '\n' again. A "\r\n" in the inserted text becomes "\n", so Content keeps only LF breaks, and
    // an inserted break shows up as extra lines.
    void InsertText(TCodePosition position, const QString &text) override
    {
        QStringList lines = Content.split(u'\n');
        QString &line = lines[position.Line - 1];
        line.insert(position.Column - 1, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        Content = lines.join(u'\n');
    }
    // These hooks do nothing, since this editor has no view to refresh and no undo history.
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void BeginUndoBlock() override {}
    void EndUndoBlock() override {}
    void AddGroupBreak() override {}
};

class CoreApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Static, because QCoreApplication keeps using argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "kestrix-test";
        static char *argv[] = {name, nullptr};
        m_app = new QCoreApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QCoreApplication *m_app = nullptr;
};

// A manager whose parser thread reaches this (test) thread through a queue
// the test drains.
class CodeManagerTest : public ::testing::Test {
protected:
    // Passing &Poster routes the manager's cross-thread posts into the queue that Pump drains.
    void SetUp() override { Manager = std::make_unique<TWebLexCodeManager>(nullptr, &Poster); }
    void TearDown() override { Manager.reset(); }

    void Pump()
    {
        Poster.Drain();
        Manager->ServeCalls();
    }

    // Pumps and tests pred about every millisecond until the deadline. After the deadline it pumps
    // and tests once more, so a result that arrived during the last sleep still counts.
    template<class Pred>
    bool PollUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            Pump();
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Pump();
        return pred();
    }

    bool WaitIdle()
    {
        return PollUntil([this] { return !Manager->Working(); });
    }

    // A document open in its editor, which becomes the active one.
    void OpenActive(const QString &name, TCodeEditor *editor)
    {
        // The file is registered before its editor is attached, and that editor is made the active
        // one last.
        Manager->AddFile(name);
        Manager->SetFileEditor(name, editor);
        Manager->SetActiveEditor(editor);
    }

    QString WriteFile(const QString &name, const QByteArray &content)
    {
        // The name may contain subfolders; mkpath creates them first.
        const QString path = Dir.path() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    QTemporaryDir Dir;
    ManualPoster Poster;
    // Declared after Poster and Dir, so even without TearDown it is destroyed before the queue it
    // posts to and the folder it may read.
    std::unique_ptr<TWebLexCodeManager> Manager;
};

// Listens to the live syntax check's reports.
class LiveCheckTest : public CodeManagerTest {
protected:
    void SetUp() override
    {
        CodeManagerTest::SetUp();
        // The manager is the context object, so these connections go away with it; the lambdas
        // capture the fixture to record each report.
        QObject::connect(Manager.get(), &TWebLexCodeManager::PhpSyntaxCheck, Manager.get(),
                         [this](const TCodeSyntaxErrorItems &errors) {
                             ++PhpReports;
                             PhpErrors = errors;
                         });
        QObject::connect(Manager.get(), &TWebLexCodeManager::WebLexSyntaxCheck, Manager.get(),
                         [this](const TCodeSyntaxErrorItems &errors) { LexerErrors = errors; });
        QObject::connect(Manager.get(), &TWebLexCodeManager::UserItemsCheck, Manager.get(),
                         [this](const TCodeUserItems &todo, const TCodeUserItems &) { Todo = todo; });
    }
    // Until the finish step of the n-th check ran.
    bool CheckDone(int n)
    {
        return PollUntil([this, n] { return Manager->SyntaxCheckRunner().FinishedChecks() >= n; });
    }
    int PhpReports = 0;
    TCodeSyntaxErrorItems PhpErrors;
    TCodeSyntaxErrorItems LexerErrors;
    TCodeUserItems Todo;
};

} // namespace kxtest

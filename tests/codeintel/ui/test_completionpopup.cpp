// The completion pop-up and the parameter hint on a real document editor:
// keys reach the list while it shows, and the records its PHP list locks
// are released however it closes. With KX_TEST_SHOTS set to a folder and a
// real display, the screen is saved at the pop-up and at the hint.

#include "common/qtapplication.h"

#include "codeintel/codecompletion.h"
#include "codeintel/ui/codeintelview.h"
#include "codeintel/ui/completionpopup.h"
#include "codeintel/ui/editmemocodeeditor.h"
#include "documents/editmemo.h"
#include "lexer/qsci/webLexQsciLexer.h"
#include "lexer/qsci/webLexStyleModel.h"
#include "lexer/webLexMatch.h"

#include <Qsci/qsciscintilla.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The binary's QApplication comes with the navigator tests.

bool WaitFor(const std::function<bool()> &done, int ms = 5000)
{
    // Polls the condition while delivering events in 10 ms slices, so timers and parser results
    // arrive. The final call means a condition met right at the deadline still counts.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

const char *const Fixture = R"(<?php
class Base {
    /** Shared by every shape. */
    public $name;
    protected $size;
    private $secret;
    protected function grow($by) {}
}
class Shape extends Base {
    /**
     * The corners of the shape, counted once.
     * Set by the constructor.
     */
    private $corners;
    public function area() { return 0; }
    function draw() {
        $this->
    }
}
)";

class CompletionPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Manager.CatalogueFile = QStringLiteral(KX_SOURCE_DIR "/data/php-catalogue.xml");
        // A zero wait after a file change lets edits be parsed without the usual delay.
        Manager.SetWaitAfterFileChange(0);
        View = std::make_unique<TCodeIntelligenceView>(Manager);
        Window.setGeometry(120, 160, 900, 520);
        auto *layout = new QVBoxLayout(&Window);
        Memo = new TEditMemo(&Window);
        layout->addWidget(Memo->widget());
        Other = new QLineEdit(&Window);
        layout->addWidget(Other);
        new TWebLexQsciLexer(Memo->scintilla(), &Model);
        Memo->scintilla()->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        // The window is shown and made active so that focus and synthesized keys reach the
        // scintilla widget.
        Window.show();
        QApplication::setActiveWindow(&Window);
    }
    void TearDown() override
    {
        // The editor leaves the manager before the view is destroyed.
        Manager.RemoveEditor(TEditMemoCodeEditor::Of(Memo));
        View.reset();
    }
    void Open(const QString &text, TCodePosition caret)
    {
        Memo->loadDocumentText(text, lbfUnix);
        Memo->setCaretXY({caret.Column, caret.Line});
        // The same text is written to a real file in the temporary folder, so the manager has a
        // path on disk for this document.
        Path = Dir.filePath(QStringLiteral("shape.php"));
        QFile file(Path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        Manager.AddFile(Path);
        Manager.SetFileEditor(Path, TEditMemoCodeEditor::Of(Memo));
        Manager.SetActiveEditor(TEditMemoCodeEditor::Of(Memo));
        Memo->setFocus();
        // Keys are only sent after the manager stops working, so the first parse is complete.
        ASSERT_TRUE(WaitFor([&] { return !Manager.Working(); }));
    }
    bool PressShortcut()
    {
        QTest::keyClick(Memo->scintilla(), Qt::Key_Space, Qt::ControlModifier);
        return WaitFor([&] { return Popup()->Visible(); });
    }
    TWebLexCodeCompletion *Popup() const { return View->CompletionPopup(); }
    QStringList Rows() const
    {
        QStringList rows;
        // Only column 0 of each model row is read.
        const QAbstractItemModel *model = Popup()->ListView()->model();
        for (int i = 0; i < model->rowCount(); ++i)
            rows.append(model->index(i, 0).data().toString());
        return rows;
    }
    void Shoot(const char *name)
    {
        const QString shots = qEnvironmentVariable("KX_TEST_SHOTS");
        if (shots.isEmpty())
            return;
        // A condition that is never true turns WaitFor into a 300 ms event pause, giving the
        // pop-up time to paint before the grab.
        WaitFor([] { return false; }, 300);
        // Window id 0 grabs the whole primary screen.
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QLatin1Char('/') + QLatin1String(name));
    }

    TWebLexCodeManager Manager;
    std::unique_ptr<TCodeIntelligenceView> View;
    TWebLexStyleModel Model{kx::lexer::TWebLexClass::Html};
    QWidget Window;
    TEditMemo *Memo = nullptr;
    QLineEdit *Other = nullptr;
    QTemporaryDir Dir;
    QString Path;
};

TEST_F(CompletionPopupTest, ThisListShowsKindColumnAndDescription)
{
    Open(QString::fromUtf8(Fixture), {16, 17});
    ASSERT_TRUE(PressShortcut());
    const QStringList rows = Rows();
    EXPECT_TRUE(rows.contains(QStringLiteral("private var$corners"))) << rows.join(u'|').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("protected function grow(by)")));
    // $secret is private to Base, so it must not be offered through $this in Shape; Shape's own
    // private $corners and Base's protected grow are offered.
    EXPECT_FALSE(rows.contains(QStringLiteral("private var$secret")));
    // The editor keeps the focus; the keys move in the list.
    EXPECT_TRUE(Memo->hasFocus());
    QTest::keyClick(Memo->scintilla(), Qt::Key_Down);
    int guard = 0;
    // The guard stops after 21 presses, so a missing "corners" row ends the loop instead of
    // hanging.
    while (Popup()->List().Provider()->GetFilteredItemText(Popup()->List().Focused()) != u"corners" && guard++ < 20)
        QTest::keyClick(Memo->scintilla(), Qt::Key_Down);
    EXPECT_TRUE(Popup()->DescriptionPane()->isVisible());
    EXPECT_TRUE(Popup()->DescriptionPane()->toPlainText().startsWith(u"Field of Shape class."));
    Shoot("completion-this-popup.png");
    QTest::keyClick(Memo->scintilla(), Qt::Key_Return);
    EXPECT_FALSE(Popup()->Visible());
    EXPECT_EQ(Memo->lineText(17), u"        $this->corners");
}

TEST_F(CompletionPopupTest, TypedCharactersFilterAndReachTheEditor)
{
    Open(QString::fromUtf8(Fixture), {16, 17});
    QTest::keyClicks(Memo->scintilla(), QStringLiteral("ar"));
    // Typing alone, with no shortcut, must open the list once the typing timer fires, within 4000
    // ms.
    ASSERT_TRUE(WaitFor([&] { return Popup()->Visible(); }, 4000)) << "the typing timer";
    QTest::keyClick(Memo->scintilla(), Qt::Key_Escape);
    Memo->setCaretXY({16, 17});
    ASSERT_TRUE(PressShortcut());
    QTest::keyClicks(Memo->scintilla(), QStringLiteral("ar"));
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("public function area()")});
    // "(" closes the list, accepts the single remaining row and still reaches the editor, giving
    // "area(".
    QTest::keyClick(Memo->scintilla(), Qt::Key_ParenLeft, Qt::NoModifier);
    EXPECT_FALSE(Popup()->Visible());
    EXPECT_EQ(Memo->lineText(17), u"        $this->area(");
}

TEST_F(CompletionPopupTest, NoRecordStaysLockedAfterEscapeFocusLossOrClosing)
{
    Open(QString::fromUtf8(Fixture), {16, 17});
    ASSERT_TRUE(PressShortcut());
    // While the list shows, the file's records stay locked; Escape must return the file to the
    // parsed state.
    EXPECT_EQ(Manager.FileState(Path), cfsLocked);
    QTest::keyClick(Memo->scintilla(), Qt::Key_Escape);
    EXPECT_FALSE(Popup()->Visible());
    EXPECT_EQ(Manager.FileState(Path), cfsParsed);
    EXPECT_EQ(Memo->lineText(17), u"        $this->");

    ASSERT_TRUE(PressShortcut());
    Other->setFocus();
    ASSERT_TRUE(WaitFor([&] { return !Popup()->Visible(); }));
    EXPECT_EQ(Manager.FileState(Path), cfsParsed);

    Memo->setFocus();
    ASSERT_TRUE(PressShortcut());
    // The document window closes: its editor and file leave the manager.
    Manager.RemoveEditor(TEditMemoCodeEditor::Of(Memo));
    EXPECT_FALSE(Popup()->Visible());
    EXPECT_NE(Manager.FileState(Path), cfsLocked);
    Manager.RemoveFile(Path);
    EXPECT_EQ(View->Completion()->Php.Count(), 0);
}

TEST_F(CompletionPopupTest, ParameterHintMarksTheCurrentParameter)
{
    // "$s = str_replace($a, " is 21 characters long, so column 22 is just after the comma and
    // space, at the second parameter.
    Open(QStringLiteral("<?php\n$s = str_replace($a, \n"), {22, 2});
    QTest::keyClick(Memo->scintilla(), Qt::Key_Shift);   // a key-up asks for the hint
    TWebLexParamHint *hint = View->ParamHint();
    ASSERT_TRUE(WaitFor([&] { return hint->isVisible(); }));
    EXPECT_TRUE(hint->text().contains(QStringLiteral("<b>array|string $replace</b>")));
    EXPECT_LT(hint->geometry().bottom(), Memo->scintilla()->viewport()->mapToGlobal(
                                              Memo->rowColumnToPixels({17, 2})).y() + 1);
    Shoot("completion-param-hint.png");
    Other->setFocus();
    // Moving focus to another widget must hide the hint.
    EXPECT_TRUE(WaitFor([&] { return !hint->isVisible(); }));
}

} // namespace

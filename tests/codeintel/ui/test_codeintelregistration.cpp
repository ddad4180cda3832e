// Code intelligence declared in the command registry, on the test main window.

#include "common/fakemainservices.h"

#include "codeintel/ui/codeintelregistration.h"
#include "codeintel/ui/codeintelview.h"
#include "codeintel/ui/syntaxcheckpanel.h"

#include <QAction>

#include <gtest/gtest.h>

TEST(CodeIntelligenceRegistration, CommandsMenusPanelAndLabels)
{
    kxtest::FakeMainServices main;
    TCommandRegistry &registry = main.Commands();
    // Registration runs once here on a fake main window. The rest of the test checks what it left
    // behind: command captions, shortcuts and scopes, the phpDoc menu entries, a panel declaration
    // and the status-bar label the view writes to.
    TCodeIntelligenceView *view = RegisterCodeIntelligence(registry, main);
    ASSERT_NE(view, nullptr);
    auto *manager = main.MainWindow()->findChild<TWebLexCodeManager *>(QStringLiteral("WebLexCodeManager"));
    ASSERT_NE(manager, nullptr);
    // A second registration on the same main window must return the view it already built, so the
    // pointers are compared rather than just checked for null.
    EXPECT_EQ(RegisterCodeIntelligence(registry, main), view) << "one view per main window";

    const TCommand *next = registry.Find(QStringLiteral("aDeclarationNext"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Caption(), QStringLiteral("Next Declaration"));
    EXPECT_EQ(next->DefaultShortcut(), QKeySequence(Qt::ALT | Qt::Key_Down));
    EXPECT_EQ(registry.Find(QStringLiteral("aFunctionDocumentation"))->DefaultShortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    EXPECT_EQ(registry.Find(QStringLiteral("aClassDocumentationFiles"))->Scope(),
              TCommandScope::TwoDocuments);

    // Without the shell's tables the commands place themselves.
    const QList<TEntry> phpDoc = registry.MenuEntries(QStringLiteral("TBXSubmenuItem29"));
    // At least ten entries are required because index 9 is read below; with fewer, phpDoc[9] would
    // be out of range.
    ASSERT_GE(phpDoc.size(), 10);
    EXPECT_EQ(phpDoc.first().id, QStringLiteral("aClassDocumentation"));
    EXPECT_EQ(phpDoc[9].kind, TEntry::Kind::Separator);

    // Checked when its menu drops down: an empty document has nothing to document.
    main.NewDocument();
    // Command() gives a mutable reference, unlike Find(), so Update() can run the enabled-state
    // check that the menu would run on drop-down.
    TCommand &function = registry.Command(QStringLiteral("aFunctionDocumentation"));
    function.Update();
    EXPECT_FALSE(function.OwnEnabled());

    const TPanelDecl *panel = registry.FindPanel(QStringLiteral("PanelSyntaxCheck"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->caption, QStringLiteral("(X)HTML && CSS Live Syntax Check"));
    EXPECT_EQ(panel->area, TPanelArea::Bottom);
    QWidget dock;
    // The factory is handed a parent widget, and it must return the view's existing syntax-check
    // list rather than a new widget.
    EXPECT_EQ(panel->factory(&dock), view->SyntaxCheckList());

    EXPECT_EQ(view->ErrorLabel(), main.StatusLabel(QStringLiteral("lblSyntaxError")));
    // Only the first string is expected to reach the label text; the second argument is not
    // checked.
    view->SetErrorLabel(QStringLiteral("PHP error!"), QStringLiteral("Line 2 :: x"));
    EXPECT_EQ(main.StatusLabel(QStringLiteral("lblSyntaxError"))->text(), QStringLiteral("PHP error!"));
}

// The code explorer's page, "Select File", "Jump to Declaration", the
// declarations toolbar's drop-downs and the beautifier commands, bound
// through the registry on the test main window with real document windows
// and the real code manager. The QApplication comes with the navigator tests.

#include "common/fakemainservices.h"
#include "common/waitfor.h"

#include "codeintel/ui/beautifierregistration.h"
#include "codeintel/ui/codeexplorerview.h"
#include "codeintel/ui/codeintelregistration.h"
#include "codeintel/ui/codeintelview.h"
#include "codeintel/ui/declarationdialogs.h"
#include "codeintel/ui/dlgcb.h"
#include "codeintel/ui/explorercommands.h"
#include "documents/textdocument.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

// PrintTo sits in Qt's namespace so argument-dependent lookup finds it, and GoogleTest prints a
// failing QString as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

template<class Pred>
bool WaitFor(Pred pred, int ms = 5000)
{
    // Forwards to kxtest::WaitFor with a default limit of 5000 ms and 10 as the third argument,
    // returning whether the predicate became true.
    return kxtest::WaitFor(pred, ms, 10);
}

// Bringing a document to front makes it the code manager's active one, as
// the document window's activation does in the program.
class TestWindow : public kxtest::FakeMainServices {
public:
    // After the base handling, the manager found among the window's children gets the form's
    // editor as active; with no manager found, only the base step runs.
    void ActivateDocument(TMainChildForm *form) override
    {
        FakeMainServices::ActivateDocument(form);
        if (auto *manager = window.findChild<TWebLexCodeManager *>())
            manager->SetActiveEditor(CodeEditorOf(form));
    }
};

class ExplorerUiTest : public ::testing::Test {
protected:
    // Registration must come first: the manager is then found by its object name and the explorer
    // commands as its child; the short wait after a file change keeps each reparse quick for the
    // polls.
    void SetUp() override
    {
        RegisterCodeIntelligence(Main.Commands(), Main);
        Manager = Main.MainWindow()->findChild<TWebLexCodeManager *>(QStringLiteral("WebLexCodeManager"));
        Commands = Manager->findChild<TCodeExplorerCommands *>();
        Manager->SetWaitAfterFileChange(10);
    }
    void TearDown() override
    {
        // These hooks are reached through functions and outlive the test, and their lambdas
        // capture the test's locals, so each is reset here.
        DeclarationDialogHooks() = {};
        TBeautifierCommands::DialogRunner() = {};
        TBeautifierCommands::ErrorShower() = {};
    }

    // A document window on a file written with the text, made the active one.
    TMainChildForm *Open(const QString &name, const QByteArray &text)
    {
        // Writes the text under the temporary folder, creating subfolders such as site/, loads it
        // as a text document, registers its file and editor with the manager, makes it active and
        // refreshes the document commands.
        const QString path = Main.temp.path() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        file.close();
        const TIoResult<TTextDocument> loaded = TTextDocument::load(path, Main.documentSettings.codec);
        EXPECT_TRUE(loaded.ok());
        auto *form = new TMainChildForm(Main, &Main.window);
        form->LoadDocument(loaded.value);
        Main.documents << form;
        Manager->AddFile(form->FileName());
        Manager->SetFileEditor(form->FileName(), CodeEditorOf(form));
        Activate(form);
        Main.UpdateDocumentCommands();
        return form;
    }
    void Activate(TMainChildForm *form)
    {
        Main.active = form;
        Manager->SetActiveEditor(CodeEditorOf(form));
    }
    bool Shows(const TMainChildForm *form)
    {
        // True only once the model is built for this form's file and the manager is idle; a model
        // still built for the previous file does not count.
        return WaitFor([&] {
            return Commands->Model().Built() && Commands->Model().FileName() == form->FileName()
                   && !Manager->Working();
        });
    }
    QModelIndex Row(const QStringList &path) const
    {
        // Follows captions from the top down, taking at each level the last row whose text
        // matches; if a caption is missing the result is an invalid index, so callers can check
        // isValid.
        const TCodeExplorerModel &model = Commands->Model();
        QModelIndex index;
        for (const QString &caption : path) {
            QModelIndex next;
            for (int row = 0; row < model.rowCount(index); ++row)
                if (model.index(row, 0, index).data().toString() == caption)
                    next = model.index(row, 0, index);
            if (!next.isValid())
                return {};
            index = next;
        }
        return index;
    }
    QString Selected(TMainChildForm *form) const { return form->EditMemo()->selText(); }
    // The line that holds the text, as it stands.
    static QString LineWith(TMainChildForm *form, const QString &text)
    {
        // The first line whose trimmed text matches is returned with its leading spaces, which is
        // how the beautifier test reads indentation; no match gives an empty string.
        for (const QString &line : form->EditMemo()->lines())
            if (line.trimmed() == text)
                return line;
        return {};
    }
    TCommand &Command(const char *id) { return Main.Commands().Command(QLatin1String(id)); }

    TestWindow Main;
    TWebLexCodeManager *Manager = nullptr;
    TCodeExplorerCommands *Commands = nullptr;
};

const QByteArray kWidgetFile = "<?php\n"
                               "include 'lib/a.php';\n"
                               "require '/opt/shared/b.php';\n"
                               "function getName() {}\n"
                               "function target() {}\n"
                               "$widget = 1;\n"
                               "class Widget extends Base {\n"
                               "    function draw() {}\n"
                               "    function size() {}\n"
                               "}\n";

} // namespace

TEST_F(ExplorerUiTest, ThePageFollowsTheActiveDocumentAndLeadsToDeclarations)
{
    TMainChildForm *form = Open(QStringLiteral("site/widget.php"), kWidgetFile);
    ASSERT_TRUE(Shows(form));
    // The page is built through the registry's factory; the widget is owned here and must be the
    // explorer panel.
    const TToolPageDecl &page = Main.Commands().ToolPage(QStringLiteral("PageCodeExplorer"));
    ASSERT_TRUE(page.factory);
    std::unique_ptr<QWidget> pageWidget(page.factory(nullptr));
    auto *panel = qobject_cast<TCodeExplorerPanel *>(pageWidget.get());
    ASSERT_NE(panel, nullptr);
    panel->resize(300, 500);
    panel->show();
    TWebLexCodeExplorer *tree = panel->Tree();
    EXPECT_EQ(tree->objectName(), QStringLiteral("CodeExplorer"));
    EXPECT_EQ(panel->FilterEdit()->objectName(), QStringLiteral("CodeExplorerFilter"));

    // The view mirrors the expansion the model keeps.
    const QModelIndex classes = Row({"widget.php", "Classes"});
    ASSERT_TRUE(classes.isValid());
    EXPECT_TRUE(tree->isExpanded(classes));
    const QModelIndex widget = Row({"widget.php", "Classes", "Widget"});
    EXPECT_FALSE(tree->isExpanded(widget));
    tree->expand(widget);
    EXPECT_TRUE(Commands->Model().NodeOf(widget)->Expanded);

    // Focusing a node moves the caret to its declaration, name selected.
    const QModelIndex size = Row({"widget.php", "Classes", "Widget", "Functions", "size()"});
    ASSERT_TRUE(size.isValid());
    tree->setCurrentIndex(size);
    EXPECT_EQ(form->EditMemo()->caretY(), 9);
    EXPECT_EQ(Selected(form), QStringLiteral("size"));
    TCodeExplorerNode *sizeNode = Commands->Model().NodeOf(size);

    // An edit is parsed again: the node, its focus and the expansion stay.
    form->EditMemo()->setCaretXY({1, 8});
    form->EditMemo()->insertText(QStringLiteral("    function area() {}\n"));
    // Editing alone does not reparse; the manager needs the change report.
    Manager->EditorChanged(CodeEditorOf(form));   // as the document window reports it
    ASSERT_TRUE(WaitFor([&] { return Row({"widget.php", "Classes", "Widget", "Functions", "area()"}).isValid(); }));
    // The same node object stays focused across the reparse, and the tree's current row follows it
    // to size()'s new position.
    EXPECT_EQ(Commands->Model().Focused(), sizeNode);
    EXPECT_EQ(tree->currentIndex(), Row({"widget.php", "Classes", "Widget", "Functions", "size()"}));
    EXPECT_TRUE(tree->isExpanded(Row({"widget.php", "Classes", "Widget"})));
    EXPECT_EQ(form->EditMemo()->caretY(), 9) << "a refresh does not move the caret";

    // Enter on an include of a fixed name selects it with its quotes; a
    // double click opens it beside the document, an absolute one as it is.
    const QString folder = QFileInfo(form->FileName()).absolutePath();
    const QModelIndex relative = Row({"widget.php", "Dependencies", "lib/a.php"});
    tree->setCurrentIndex(relative);
    // The selection covers the quoted name as written in the include.
    EXPECT_EQ(Selected(form), QStringLiteral("'lib/a.php'"));
    emit tree->NodeDoubleClicked(Commands->Model().NodeOf(relative));
    emit tree->NodeDoubleClicked(Commands->Model().NodeOf(Row({"widget.php", "Dependencies", "/opt/shared/b.php"})));
    // The relative include resolves against the document's folder; the absolute one is opened
    // unchanged, and both are recorded in opening order.
    EXPECT_EQ(Main.opened, QStringList({folder + "/lib/a.php", "/opt/shared/b.php"}));

    // The filter, after its pause.
    panel->FilterEdit()->setText(QStringLiteral("get"));
    ASSERT_TRUE(WaitFor([&] { return Row({"Search results in widget.php"}).isValid(); }));
    const QModelIndex results = Row({"Search results in widget.php"});
    // While filtering, the file's root is replaced by a results row whose static text holds the
    // match count in brackets, here 4.
    EXPECT_EQ(results.data(TCodeExplorerModel::StaticTextRole).toString(), QStringLiteral("(4)"));
    EXPECT_TRUE(tree->isExpanded(results));
    EXPECT_FALSE(Row({"widget.php"}).isValid());
    panel->FilterEdit()->clear();
    // Clearing the filter brings back the root with the expansion it had before.
    EXPECT_TRUE(tree->isExpanded(Row({"widget.php", "Classes", "Widget"}))) << "the root comes back as it was";

    // The drop-downs of the declarations toolbar list the file's classes and functions.
    std::unique_ptr<QComboBox> classes2(Commands->MakeClassList(nullptr));
    // Both lists come from the commands and are owned here; they keep following the active
    // document, as the counts after each switch show. Functions are listed in line order, methods
    // included.
    std::unique_ptr<QComboBox> functions(Commands->MakeFunctionList(nullptr));
    EXPECT_EQ(classes2->count(), 1);
    QStringList names;
    for (int i = 0; i < functions->count(); ++i)
        names << functions->itemText(i);
    EXPECT_EQ(names, QStringList({"getName", "target", "area", "draw", "size"}));
    emit functions->activated(3);
    EXPECT_EQ(form->EditMemo()->caretY(), 9);
    EXPECT_EQ(Selected(form), QStringLiteral("draw"));

    // Another document: its own tree; back again: the first one's expansion
    // and top row.
    panel->resize(300, 160);
    // The panel is made short so the tree can scroll; pending events are processed so the new size
    // is in effect before the top row is set.
    QCoreApplication::processEvents();
    tree->SetTopRowIndex(4);
    ASSERT_EQ(tree->TopRowIndex(), 4);
    // Opening another file makes it active; its tree starts at the top and the function list shows
    // its one function.
    TMainChildForm *other = Open(QStringLiteral("site/other.php"), "<?php\nfunction only() {}\n");
    ASSERT_TRUE(Shows(other));
    EXPECT_EQ(functions->count(), 1);
    EXPECT_EQ(tree->TopRowIndex(), 0);
    // Back on the first file, its expansion and top row come back as they were.
    Activate(form);
    ASSERT_TRUE(Shows(form));
    EXPECT_TRUE(tree->isExpanded(Row({"widget.php", "Classes", "Widget"})));
    EXPECT_EQ(tree->TopRowIndex(), 4);
    // With no active editor, the function list and the model are both empty.
    Activate(nullptr);
    EXPECT_EQ(functions->count(), 0);
    EXPECT_EQ(Commands->Model().rowCount(), 0);
}

TEST_F(ExplorerUiTest, AParentDeclaredTwiceIsChosenInSelectFile)
{
    TMainChildForm *one = Open(QStringLiteral("one/base.php"), "<?php\nclass Base {}\n");
    TMainChildForm *two = Open(QStringLiteral("two/base.php"), "<?php\n\n  class Base {}\n");
    TMainChildForm *form = Open(QStringLiteral("widget.php"), kWidgetFile);
    ASSERT_TRUE(Shows(form));
    ASSERT_TRUE(WaitFor([&] {
        TCodeSearchRecArray hits;
        Manager->Search(ckClasses, hits, QStringLiteral("Base"));
        return hits.size() == 2;
    }));
    QStringList rows;
    // Replaces running the chooser: the first row starts selected, and the test moves the
    // selection to the second before accepting.
    DeclarationDialogHooks().run = [&](QDialog &dialog) {
        auto &chooser = dynamic_cast<TSearchListForm &>(dialog);
        EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Select File"));
        for (int row = 0; row < chooser.SrcList()->count(); ++row)
            rows << chooser.SrcList()->item(row)->text();
        EXPECT_TRUE(chooser.SrcList()->item(0)->isSelected());
        chooser.SrcList()->item(1)->setSelected(true);
        chooser.SrcList()->item(0)->setSelected(false);
        return int(QDialog::Accepted);
    };
    // Focused in the tree, as the user would: the other document comes to
    // front (and the tree shows it) while the focus change is delivered.
    std::unique_ptr<QWidget> page(Main.Commands().ToolPage(QStringLiteral("PageCodeExplorer")).factory(nullptr));
    auto *tree = static_cast<TCodeExplorerPanel *>(page.get())->Tree();
    const QModelIndex extends = Row({"widget.php", "Classes", "Widget", "Extends: Base"});
    ASSERT_TRUE(extends.isValid());
    tree->setCurrentIndex(extends);
    EXPECT_EQ(rows, QStringList({one->FileName() + " (7:2)", two->FileName() + " (9:3)"}));
    // Choosing the second file brings its document to the front with the name selected; the tree
    // then shows that file, so its current index is cleared.
    EXPECT_EQ(Main.active, two);
    EXPECT_EQ(two->EditMemo()->caretY(), 3);
    EXPECT_EQ(Selected(two), QStringLiteral("Base"));
    ASSERT_TRUE(Shows(two));
    EXPECT_EQ(tree->currentIndex(), QModelIndex());
}

TEST_F(ExplorerUiTest, JumpToDeclarationChoosesAmongTheHits)
{
    // Together the two files declare six names: Widget, getLabel, SIZE and TARGET here, getName
    // and $budget below, which the wait below checks.
    TMainChildForm *lib = Open(QStringLiteral("lib.php"),
                               "<?php\nclass Widget {\n    function getLabel() {}\n    const SIZE = 1;\n}\n"
                               "define('TARGET', 2);\n");
    TMainChildForm *form = Open(QStringLiteral("page.php"), "<?php\nfunction getName() {}\n$budget = 1;\n");
    ASSERT_TRUE(Shows(form));
    ASSERT_TRUE(WaitFor([&] {
        TCodeSearchRecArray hits;
        Manager->Search(DeclarationSearchKinds, hits);
        return hits.size() == 6;
    }));

    // One match: no dialog, the caret goes there.
    int shown = 0;
    // The hook counts each dialog shown and rejects it.
    DeclarationDialogHooks().run = [&](QDialog &) { return ++shown, int(QDialog::Rejected); };
    Commands->JumpToDeclaration(QStringLiteral("$budget"));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Main.active, form);
    EXPECT_EQ(form->EditMemo()->caretY(), 3);
    EXPECT_EQ(Selected(form), QStringLiteral("budget"));
    // No hit shows no dialog either.
    Commands->JumpToDeclaration(QStringLiteral("nothing"));
    EXPECT_EQ(shown, 0);

    // Several: the dialog, its rows sorted by name, members under their class.
    QStringList names;
    DeclarationDialogHooks().run = [&](QDialog &dialog) {
        auto &chooser = dynamic_cast<TGlobalCodeFilterForm &>(dialog);
        for (int row = 0; row < chooser.List().RowCount(); ++row)
            names << chooser.List().DisplayName(row);
        // The label shows the listed rows over the total, here all 6 of 6.
        EXPECT_EQ(chooser.CountLabel()->text(), QStringLiteral("6/6"));
        EXPECT_EQ(chooser.windowTitle(),
                  QStringLiteral("Jump to Function/Class/Interface/Constant/Variable Declaration "));
        EXPECT_TRUE(chooser.HintLabel()->isHidden());
        // Down in the name filter moves the focused row.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(chooser.Filter()->lineEdit(), &down);
        EXPECT_EQ(chooser.FileLabel()->text(), form->FileName() + " (Ln 2: Col 10)");
        // Enter in the filter confirms.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(chooser.Filter()->lineEdit(), &enter);
        return chooser.result();
    };
    // The name filter matches anywhere: "get" is in every name here.
    Main.active = lib;
    // lib is made active first, so the jump visibly switches to page.php.
    Commands->JumpToDeclaration(QStringLiteral("get"));
    // Rows are sorted by name ignoring case and the $, with members written Class::member after
    // their class.
    EXPECT_EQ(names, QStringList({"budget", "getName", "TARGET", "Widget", "Widget::getLabel", "Widget::SIZE"}));
    EXPECT_EQ(Main.active, form);
    EXPECT_EQ(Selected(form), QStringLiteral("getName"));
    // The searched text is kept in the history, shown later as the filter's first drop-down item.
    EXPECT_EQ(Commands->DeclarationHistory(), QStringList{"get"});

    // Ctrl+G through the registry: all files; the kinds one by one leave
    // the last one ticked.
    names.clear();
    DeclarationDialogHooks().run = [&](QDialog &dialog) {
        auto &chooser = dynamic_cast<TGlobalCodeFilterForm &>(dialog);
        EXPECT_EQ(chooser.Filter()->itemText(0), QStringLiteral("get")) << "the history in its drop-down";
        for (int bit : {dkFunctions, dkClasses, dkVariables, dkConstants})
            chooser.KindBox(bit)->setChecked(false);
        // Unticking the kinds in turn leaves constants ticked, since the last one cannot be
        // cleared; the list then holds TARGET and SIZE only.
        EXPECT_TRUE(chooser.KindBox(dkConstants)->isChecked());
        for (int row = 0; row < chooser.List().RowCount(); ++row)
            names << chooser.List().DisplayName(row);
        chooser.reject();
        return chooser.result();
    };
    EXPECT_EQ(Command("aProjectDeclarations").DefaultShortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    ASSERT_TRUE(Command("aProjectDeclarations").Trigger());
    EXPECT_EQ(names, QStringList({"TARGET", "Widget::SIZE"}));
    // The dialog was rejected, so the active document stays as it was.
    EXPECT_EQ(Main.active, form) << "cancelled: nothing moves";

    // The File commands take the active document's file.
    names.clear();
    DeclarationDialogHooks().run = [&](QDialog &dialog) {
        auto &chooser = dynamic_cast<TGlobalCodeFilterForm &>(dialog);
        // The file filter is set to the active document, and the Functions command lists only
        // getName.
        EXPECT_EQ(chooser.FileFilter()->currentText(), form->FileName());
        for (int row = 0; row < chooser.List().RowCount(); ++row)
            names << chooser.List().DisplayName(row);
        return int(QDialog::Rejected);
    };
    Main.active = form;
    ASSERT_TRUE(Command("aFileDeclarationsFunctions").Trigger());
    EXPECT_EQ(names, QStringList{"getName"});

    // Clearing the history asks first.
    DeclarationDialogHooks().ask = [](QWidget *, const QString &text) {
        // Answering Yes lets the clear go ahead, so the history empties even though the dialog is
        // then rejected.
        EXPECT_TRUE(text.startsWith(QStringLiteral("You are about to reset the search history")));
        return QMessageBox::Yes;
    };
    DeclarationDialogHooks().run = [](QDialog &dialog) {
        dynamic_cast<TGlobalCodeFilterForm &>(dialog).ClearButton()->click();
        dialog.reject();
        return dialog.result();
    };
    ASSERT_TRUE(Command("aProjectDeclarations").Trigger());
    EXPECT_TRUE(Commands->DeclarationHistory().isEmpty());
}

TEST_F(ExplorerUiTest, BeautifierCommandsReadTheSettingsBeforeEveryRun)
{
    TMainChildForm *a = Open(QStringLiteral("a.php"), "<?php\nif ($x) {\necho 1;\n}\n");
    TMainChildForm *b = Open(QStringLiteral("b.php"), "<?php\nwhile ($y) {\nf();\n}\n");
    // The indent length is stored under cb_ud_IndentLen; All Files formats both documents with 2
    // spaces.
    Main.settings.insert(QStringLiteral("cb_ud_IndentLen"), 2);
    EXPECT_EQ(Command("aBeutifyFile").DefaultShortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F1")));
    ASSERT_TRUE(Command("aBeutifyAll").Trigger());
    EXPECT_EQ(LineWith(a, "echo 1;"), QStringLiteral("  echo 1;"));
    EXPECT_EQ(LineWith(b, "f();"), QStringLiteral("  f();"));

    // The new value 6 takes effect on the next run, showing the settings are read again for each
    // run.
    Main.settings.insert(QStringLiteral("cb_ud_IndentLen"), 6);
    Main.active = a;
    ASSERT_TRUE(Command("aBeutifyFile").Trigger());
    EXPECT_EQ(LineWith(a, "echo 1;"), QStringLiteral("      echo 1;"));
    // One undo restores the 2-space layout, so formatting a file is a single undo step.
    a->EditMemo()->undo();
    EXPECT_EQ(LineWith(a, "echo 1;"), QStringLiteral("  echo 1;")) << "one undo step";

    // Configure: the dialog's values become the settings, then "All Files".
    TBeautifierCommands::DialogRunner() = [](Tdlg_cb &dialog) {
        // Replaces running the dialog: it sets IndentLen to 3 and presses All Files, after which
        // the settings hold 3 and b is laid out with three spaces.
        TCodeBeautifierData data = dialog.Data();
        data.Options.IndentLen = 3;
        dialog.SetData(data);
        dialog.AllFilesButton()->click();
        return dialog.result();
    };
    ASSERT_TRUE(Command("btn_cb_configure").Trigger());
    EXPECT_EQ(Main.settings.value(QStringLiteral("cb_ud_IndentLen")).toInt(), 3);
    EXPECT_EQ(LineWith(b, "f();"), QStringLiteral("   f();"));

    QStringList errors;
    // Errors are collected here instead of being shown in a message box.
    TBeautifierCommands::ErrorShower() = [&](QWidget *, const QString &message) { errors << message; };
    // A mixed file that ends inside PHP cannot be laid out.
    b->EditMemo()->setText(QStringLiteral("<?php echo 1; ?>\n<b>x</b>\n<?php\necho 2;\n"));
    // A file ending inside PHP after a closed block and HTML fails, and the one message reaches
    // the error hook.
    Main.active = b;
    ASSERT_TRUE(Command("aBeutifyFile").Trigger());
    EXPECT_EQ(errors, QStringList{"Formatting failed!"});
}

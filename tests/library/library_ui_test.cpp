// The library pages on real document windows, offscreen.

#include "common/fakemainservices.h"
#include "common/qtapplication.h"
#include "documents/documentpopup.h"
#include "documents/editmemo.h"
#include "documents/highlighters.h"
#include "library/codelibrary.h"
#include "library/ui/codelibpanel.h"
#include "library/ui/librarydialogs.h"
#include "library/ui/libraryservices.h"
#include "library/ui/listwidgets.h"
#include "library/ui/newdocumentview.h"
#include "library/ui/registerlibrary.h"
#include "library/ui/snippetdialog.h"
#include "library/ui/snippetpanel.h"
#include "library/ui/templatepanel.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

using namespace kx;
using namespace kx::library;

namespace {

// Creates the Qt application during static initialisation, before any test builds a widget. The
// pointer is kept only to force that call.
const auto *const kApp = kxtest::AddQtApplication();

// Returns an empty array when the file cannot be opened. So two missing files compare equal, and
// callers also check for non-empty.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LibraryUi : public ::testing::Test {
protected:
    // Saves the process-wide dialog hooks and replaces them with recorders. confirm always answers
    // yes. Every message text is appended to `messages`. editEntry records each setup and fills it
    // from the queue of `answers`; when the queue is empty it acts as Cancel.
    void SetUp() override
    {
        m_saved = LibraryDialogs();
        LibraryDialogs().confirm = [this](QWidget *, const QString &text) {
            messages << text;
            return true;
        };
        LibraryDialogs().warning = [this](QWidget *, const QString &text) { messages << text; };
        LibraryDialogs().error = [this](QWidget *, const QString &text) { messages << text; };
        LibraryDialogs().editEntry = [this](QWidget *, TEntryDialogSetup &setup) {
            dialogs << setup;
            if (answers.isEmpty())
                return false;
            const TListEntry answer = answers.takeFirst();
            setup.name = answer.name;
            setup.body = answer.content;
            return true;
        };
        // The user folder must exist, and the program folder must point at the shipped data,
        // before RegisterLibrary runs, because registration reads both.
        QDir().mkpath(fake.userFolder);
        fake.programFolder = QStringLiteral(KX_SOURCE_DIR "/data/");
        // Registers the library's pages, commands and hooks on the fake services. The returned
        // object is deleted in TearDown.
        library = RegisterLibrary(fake.registry, fake);
    }
    void TearDown() override
    {
        // Restores the saved hooks first, so no later test calls lambdas that captured this
        // fixture's `this`.
        LibraryDialogs() = m_saved;
        delete library;
    }

    // Loads the text with Windows line breaks, which is why expected texts in these tests use CR
    // LF.
    TEditMemo &Open(const QString &text)
    {
        TEditMemo &memo = *fake.NewDocument()->EditMemo();
        memo.loadDocumentText(text, lbfWindows);
        return memo;
    }
    // Returns the last tool page with a matching id, built fresh by its factory with the fake
    // window as parent. It returns null when no page has that id.
    template <class T> T *Page(const char *id)
    {
        const TToolPageDecl *page = nullptr;
        for (const TToolPageDecl *p : fake.registry.ToolPages()) {
            if (p->id == QLatin1String(id))
                page = p;
        }
        return page ? static_cast<T *>(page->factory(&fake.window)) : nullptr;
    }
    // Walks the whole tree in order and returns the first item whose first column matches the text
    // exactly.
    static QTreeWidgetItem *Node(QTreeWidget *tree, const QString &text)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->text(0) == text)
                return *it;
        }
        return nullptr;
    }

    kxtest::FakeMainServices fake;
    TLibrary *library = nullptr;
    // Every confirm, warning and error text, in the order it was shown.
    QStringList messages;
    // Each entry-dialog setup as the library passed it, before the answer is filled in.
    QList<TEntryDialogSetup> dialogs;
    // Replies for the entry dialog, taken from the front of the queue.
    QList<TListEntry> answers;

private:
    // The hooks in force before SetUp, put back in TearDown.
    TLibraryDialogs m_saved;
};

// ---------------------------------------------------------------- snippets

struct InsertCase {
    const char *name;
    const char *document;
    // Equal start and end mean a bare caret with no selection.
    int selStart, selEnd;  // equal: the caret
    const char *snippet;
    bool tabsToSpaces;
    int tabWidth;
    const char *result;
    int resultSelStart, resultSelEnd;
};

// Combines the UI fixture with gtest parameters so the insertion table runs on real editors.
class SnippetInsertion : public LibraryUi, public ::testing::WithParamInterface<InsertCase> {};

// The whole insertion must undo in one step, restoring both the text and the original selection.
TEST_P(SnippetInsertion, TextCaretAndOneUndoStep)
{
    const InsertCase &c = GetParam();
    // These settings are read when the snippet is inserted, so they are set before the call.
    fake.settings.insert(QStringLiteral("chkEditorTabsToSpaces"), c.tabsToSpaces);
    fake.settings.insert(QStringLiteral("intEditorTabWidthUpDownSmall"), c.tabWidth);
    TEditMemo &memo = Open(QString::fromUtf8(c.document));
    memo.setSelection(c.selStart, c.selEnd);
    ASSERT_TRUE(library->InsertSnippet(QString::fromUtf8(c.snippet)));
    EXPECT_EQ(memo.text(), QString::fromUtf8(c.result));
    EXPECT_EQ(memo.selStart(), c.resultSelStart);
    EXPECT_EQ(memo.selEnd(), c.resultSelEnd);
    memo.undo();
    EXPECT_EQ(memo.text(), QString::fromUtf8(c.document));
    EXPECT_EQ(memo.selStart(), c.selStart);
    EXPECT_EQ(memo.selEnd(), c.selEnd);
}

// In the first row, the caret at 6 gets "if () {\r\n}", and the caret lands 4 characters in, at
// 10. Wrapping "word" (2..6) reselects it at 6..10, after the 4 characters of "if (". With no
// marker the caret stays at the start of the insert, but a replaced selection collapses to 2.
// "echo \"\\n" is 8 characters, so the wrapped "v" sits at 8..9.
const InsertCase kInsertCases[] = {
    {"MarkerWithoutSelectionCaretBetweenBrackets", "<?php  ?>", 6, 6, "if ([[|]]) {\n}", false, 4,
     "<?php if () {\r\n} ?>", 10, 10},
    {"MarkerWithSelectionWrapsAndReselects", "a word b", 2, 6, "if ([[|]]) {}", false, 4, "a if (word) {} b", 6, 10},
    {"PiecesAroundXGiveAXBC", "X", 0, 1, "a[[|]]b[[|]]c", false, 4, "aXbc", 1, 2},
    {"NoMarkerCaretAtStart", "ab", 1, 1, "xyz", false, 4, "axyzb", 1, 1},
    {"NoMarkerReplacesSelection", "a sel b", 2, 5, "new", false, 4, "a new b", 2, 2},
    {"TabWidth4", "", 0, 0, "\t[[|]]x", true, 4, "    x", 4, 4},
    {"TabWidth1", "", 0, 0, "\t[[|]]x", true, 1, " x", 1, 1},
    {"TabWidth0", "", 0, 0, "\t[[|]]x", true, 0, " x", 1, 1},
    {"TabsKeptAroundSelection", "S", 0, 1, "\t[[|]]\t", true, 4, "\tS\t", 1, 2},
    {"BackslashNStaysTwoCharacters", "v", 0, 1, "echo \"\\n[[|]]\";", false, 4, "echo \"\\nv\";", 8, 9},
};

INSTANTIATE_TEST_SUITE_P(Table, SnippetInsertion, ::testing::ValuesIn(kInsertCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Nothing is inserted when no document is open, or when the active document shows a view other
// than the editor. The text stays unchanged.
TEST_F(LibraryUi, SnippetsGoNowhereWithoutAnEditor)
{
    EXPECT_FALSE(library->InsertSnippet(QStringLiteral("x")));
    TEditMemo &memo = Open(QStringLiteral("abc"));
    fake.active->ShowView(TDocumentView::HtmlPreview);
    EXPECT_FALSE(library->InsertSnippet(QStringLiteral("x")));
    EXPECT_EQ(memo.text(), QStringLiteral("abc"));
}

TEST_F(LibraryUi, SnippetPageKeepsItsCategoryFilesAndExports)
{
    // New stays disabled until the first Activated loads the categories and selects category 0.
    // Insert waits for a selected row.
    auto *panel = Page<TSnippetPanel>("PageSnippets");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->NewButton()->isEnabled());
    panel->Activated();
    EXPECT_EQ(panel->SelectedCategory(), 0);
    EXPECT_TRUE(panel->NewButton()->isEnabled());
    EXPECT_FALSE(panel->InsertButton()->isEnabled());

    panel->SelectCategory(10);  // C#
    answers << TListEntry{QStringLiteral("loop"), QStringLiteral("for (;;) {\n\t[[|]]\n}")};
    // The dialog receives the snippet captions, the name "Untitled" and C# highlighting, and it
    // shows the caret-marker item. The answer is written to the user folder at once.
    panel->btn_snippetNewClick();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].caption, QStringLiteral("Snippet"));
    EXPECT_EQ(dialogs[0].description, QStringLiteral("Create a new snippet"));
    EXPECT_EQ(dialogs[0].name, QStringLiteral("Untitled"));
    EXPECT_EQ(dialogs[0].bodySyntax, TSyntaxItem::CSharp);
    EXPECT_TRUE(dialogs[0].cursorItemVisible);
    const QString file = fake.userFolder + QStringLiteral("snippets_csharp.xml");
    const auto stored = ReadXmlList(XmlListKind::Snippets, file);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value, (XmlRows{{QStringLiteral("loop"), QStringLiteral("for (;;) {\n\t[[|]]\n}")}}));

    panel->SelectRow(0);
    EXPECT_TRUE(panel->InsertButton()->isEnabled());
    // The delete question goes through the confirm hook, which answers yes, so the row is removed.
    panel->btn_snippetDeleteClick();
    EXPECT_EQ(messages.last(), QLatin1String(kDeleteQuestion));
    EXPECT_EQ(panel->List()->topLevelItemCount(), 0);

    answers << TListEntry{QStringLiteral("b"), QStringLiteral("2")};
    panel->btn_snippetNewClick();
    const QString target = fake.temp.path() + QStringLiteral("/out/copy.xml");
    QDir().mkpath(fake.temp.path() + QStringLiteral("/out"));
    QString proposed;
    // The hook gets the proposed path and the XML filter. The fourth argument is ignored, and the
    // hook's return value chooses the export target.
    LibraryDialogs().saveFileName = [&](QWidget *, const QString &path, const QString &filter, const QString &) {
        proposed = path;
        EXPECT_EQ(filter, QStringLiteral("XML (*.xml)"));
        return target;
    };
    panel->ExportClick();
    // The proposed name is the category's own list file.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/snippets_csharp.xml")));
    // The export must be a byte-for-byte copy of the stored list. The non-empty check rules out
    // two unreadable files comparing equal.
    EXPECT_EQ(ReadBytes(target), ReadBytes(file));
    EXPECT_FALSE(ReadBytes(target).isEmpty());
}

TEST_F(LibraryUi, TheEditorPopupMakesASnippetOfTheSelectionInItsCategory)
{
    auto *panel = Page<TSnippetPanel>("PageSnippets");
    ASSERT_TRUE(panel);
    // The library installs this hook for the editor popup. It takes a category text and the
    // selected text.
    ASSERT_TRUE(DocumentHooks().makeSnippet);
    answers << TListEntry{QStringLiteral("hello"), QStringLiteral("System.out.println(1);")};
    DocumentHooks().makeSnippet(QStringLiteral("Java"), QStringLiteral("System.out.println(1);"));
    // Making a snippet switches the visible tool page to the snippet page.
    EXPECT_EQ(fake.activePage, QStringLiteral("PageSnippets"));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].name, QStringLiteral("Untitled"));
    EXPECT_EQ(dialogs[0].body, QStringLiteral("System.out.println(1);"));
    // "Java", not the "JavaScript" that comes before it and contains the name.
    EXPECT_EQ(dialogs[0].bodySyntax, TSyntaxItem::Java);
    EXPECT_EQ(panel->Categories()->currentItem()->text(0), QStringLiteral("Java"));
    const auto stored = ReadXmlList(XmlListKind::Snippets, fake.userFolder + QStringLiteral("snippets_java.xml"));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value, (XmlRows{{QStringLiteral("hello"), QStringLiteral("System.out.println(1);")}}));

    // With the last document closed nothing can be inserted until a snippet
    // is chosen again.
    Open(QStringLiteral("x"));
    // Insert is enabled while a row is selected and a document is active.
    panel->SelectRow(0);
    ASSERT_TRUE(panel->InsertButton()->isEnabled());
    // Clearing the active document and sending the notice disables Insert and Edit. New stays
    // enabled because it needs no document.
    fake.active = nullptr;
    fake.NotifyActiveDocument();
    EXPECT_FALSE(panel->InsertButton()->isEnabled());
    EXPECT_FALSE(panel->EditButton()->isEnabled());
    EXPECT_TRUE(panel->NewButton()->isEnabled());
}

TEST_F(LibraryUi, ASnippetDraggedOntoTheEditorGoesInWhereItDrops)
{
    auto *panel = Page<TSnippetPanel>("PageSnippets");
    // The drop carries only a row number, "0", so the library needs the panel to look that row up.
    library->SetSnippetPanel(panel);
    panel->SelectCategory(1);
    answers << TListEntry{QStringLiteral("echo"), QStringLiteral("echo [[|]];")};
    panel->btn_snippetNewClick();
    panel->SelectRow(0);

    TEditMemo &memo = Open(QStringLiteral("first line\r\nsecond line"));
    fake.window.resize(600, 400);
    fake.window.show();
    fake.active->resize(600, 400);
    fake.active->show();
    QWidget *viewport = memo.scintilla()->viewport();
    // Editor coordinates start at 1, so {7, 2} is just after "second". The small offset moves the
    // point inside that character cell.
    const QPoint at = memo.rowColumnToPixels({7, 2}) + QPoint(1, 2);

    // Builds fresh MIME data for each call and sends a drop or a drag event to the editor's
    // viewport. It reports whether the editor accepted the event.
    auto drop = [&](QEvent::Type type) {
        QMimeData data;
        data.setData(QLatin1String(TLibrary::SnippetMimeType()), "0");
        if (type == QEvent::Drop) {
            // QDropEvent takes a QPointF, while QDragMoveEvent below takes a QPoint.
            QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
            return event.isAccepted();
        }
        QDragMoveEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier, type);
        QApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    };

    // Another page shown: the editor refuses the row.
    fake.activePage = QStringLiteral("PageCodeLib");
    // The editor accepts snippet rows only while the snippet page is the active page. Here a drop
    // leaves the text unchanged.
    EXPECT_FALSE(drop(QEvent::DragMove));
    drop(QEvent::Drop);
    EXPECT_EQ(memo.text(), QStringLiteral("first line\r\nsecond line"));

    fake.activePage = QStringLiteral("PageSnippets");
    EXPECT_TRUE(drop(QEvent::DragEnter));
    // Accepting the drag moves the caret to the drop point, so the drop inserts there.
    EXPECT_EQ(memo.caretXY(), (TBufferCoord{7, 2}));
    EXPECT_TRUE(drop(QEvent::Drop));
    // "echo [[|]];" goes in at column 7 with its marker removed, and the caret moves to the
    // marker: column 7 + 5 = 12.
    EXPECT_EQ(memo.text(), QStringLiteral("first line\r\nsecondecho ; line"));
    EXPECT_EQ(memo.caretXY(), (TBufferCoord{12, 2}));
}

TEST_F(LibraryUi, SnippetDialogOkNeedsNameAndBody)
{
    Tdlg_snippet dialog;
    TEntryDialogSetup setup;
    setup.caption = QStringLiteral("Snippet");
    setup.name = QStringLiteral("Untitled");
    dialog.Setup(setup);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Snippet"));
    // OK starts disabled because the body is empty, even though the name is already filled in.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.BodyEditor()->setText(QStringLiteral("x"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.NameEdit()->clear();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.NameEdit()->setText(QStringLiteral("n"));
    dialog.BodyEditor()->selectAll();
    // The marker replaces the selected body text, so the whole body becomes just the marker.
    dialog.InsertCursorPosition();
    EXPECT_EQ(dialog.Body(), QStringLiteral("[[|]]"));
}

// "Import..." takes a text file at the caret; a binary file is refused and
// the body stays as it was.
TEST_F(LibraryUi, SnippetImportRefusesABinaryFile)
{
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("part.php"));
    const QString binary = folder.filePath(QStringLiteral("picture.png"));
    for (const auto &[path, bytes] : {std::pair{text, QByteArray("echo 1;\n")},
                                      std::pair{binary, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString chosen;
    // Each Import asks this hook for a path, and it returns whatever `chosen` holds at that
    // moment.
    LibraryDialogs().openFileName = [&](QWidget *) { return chosen; };
    Tdlg_snippet dialog;
    dialog.Setup({});
    chosen = text;
    // The body is empty, so the imported text at the caret becomes the whole body, and no message
    // is shown.
    dialog.Import();
    EXPECT_EQ(dialog.Body(), QStringLiteral("echo 1;\n"));
    EXPECT_TRUE(messages.isEmpty());
    chosen = binary;
    // The binary file is refused: the body keeps the earlier text, and exactly one error naming
    // the file is shown.
    dialog.Import();
    EXPECT_EQ(dialog.Body(), QStringLiteral("echo 1;\n"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("\"%1\" is not a text file; a snippet can hold text only.").arg(binary));
}

// ---------------------------------------------------------------- code libraries

TEST_F(LibraryUi, DoubleClickingTableInTheHtmlLibraryInsertsTable)
{
    auto *panel = Page<TCodeLibPanel>("PageCodeLib");
    ASSERT_TRUE(panel);
    panel->Activated();
    // The first activation loads the PHP library into the tree.
    EXPECT_GT(panel->Tree()->topLevelItemCount(), 0) << "the first showing loads PHP";
    // Changing the selector loads the chosen library at once.
    panel->Selector()->setCurrentIndex(int(TCodeLib::HTML));
    QTreeWidgetItem *table = Node(panel->Tree(), QStringLiteral("TABLE"));
    ASSERT_TRUE(table);
    // Showing the page again must reuse the same items, so the pointer stays valid.
    panel->Activated();  // showing the page again keeps the tree
    ASSERT_EQ(Node(panel->Tree(), QStringLiteral("TABLE")), table);

    TEditMemo &memo = Open(QStringLiteral("<>"));
    memo.setCaretIndex(1);
    int codeHints = 0;
    // Counts the code hints the library requests after an insertion.
    fake.registry.Command(QStringLiteral("TimerCodeHint")).SetHandler([&codeHints] { ++codeHints; });
    // A window of its own: the click goes where it points, not to the document.
    std::unique_ptr<TCodeLibPanel> owned(panel);
    panel->setParent(nullptr);
    panel->resize(300, 600);
    panel->show();
    // The tree must be exposed before the item rectangle is valid and before mouse events reach
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    panel->Tree()->scrollToItem(table);
    panel->Tree()->setCurrentItem(table);
    const QRect rect = panel->Tree()->visualItemRect(table);
    ASSERT_TRUE(rect.isValid()) << rect.x() << "," << rect.y();
    // A single click first, then a double click, the way a user would act. The double click
    // inserts "table" between "<" and ">", expands the node, and asks for one code hint.
    QTest::mouseClick(panel->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(panel->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(memo.text(), QStringLiteral("<table>"));
    EXPECT_TRUE(table->isExpanded());
    EXPECT_EQ(codeHints, 1);  // the parameter hint follows an insertion

    // A group level inserts nothing.
    panel->Tree()->setCurrentItem(table->parent());
    // The parent is a group level, so the double click inserts nothing.
    panel->CodeLibDblClick();
    EXPECT_EQ(memo.text(), QStringLiteral("<table>"));

    // An attribute wraps the selection.
    memo.setSelection(1, 6);
    panel->Tree()->setCurrentItem(Node(panel->Tree(), QStringLiteral("BORDER")));
    panel->CodeLibDblClick();
    EXPECT_EQ(memo.text(), QStringLiteral("<border=\"table\">"));
}

TEST_F(LibraryUi, AMissingLibraryWarnsAndKeepsTheTree)
{
    // This program folder holds only the Ruby library and an empty Perl file.
    fake.programFolder = fake.temp.path() + QStringLiteral("/program/");
    QDir().mkpath(fake.programFolder + QStringLiteral("libraries"));
    QFile::copy(QStringLiteral(KX_SOURCE_DIR "/data/libraries/codelib_ruby.xml"),
                fake.programFolder + QStringLiteral("libraries/codelib_ruby.xml"));
    QFile empty(fake.programFolder + QStringLiteral("libraries/codelib_perl.xml"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    auto *panel = Page<TCodeLibPanel>("PageCodeLib");
    panel->Selector()->setCurrentIndex(int(TCodeLib::Ruby));
    const int rubyNodes = panel->Tree()->topLevelItemCount();
    ASSERT_GT(rubyNodes, 0);
    messages.clear();
    panel->Selector()->setCurrentIndex(int(TCodeLib::Java));
    // The Java file is missing, so the result is one warning. The Ruby tree stays shown and
    // usable.
    EXPECT_EQ(messages, QStringList{QLatin1String(kCodeLibNotInstalled)});
    EXPECT_EQ(panel->Tree()->topLevelItemCount(), rubyNodes);
    EXPECT_TRUE(panel->Tree()->isEnabled());

    // The chosen library's rule holds, whatever the tree still shows: Java
    // inserts a level-2 word as it is.
    TEditMemo &memo = Open(QString());
    // "rescue" is a Ruby node, but Java's rule decides the action, and it inserts the word
    // verbatim.
    panel->Tree()->setCurrentItem(Node(panel->Tree(), QStringLiteral("rescue")));
    panel->CodeLibDblClick();
    EXPECT_EQ(memo.text(), QStringLiteral("rescue"));

    messages.clear();
    // The empty Perl file cannot be read. The error message names the file, and the tree is
    // cleared.
    panel->Selector()->setCurrentIndex(int(TCodeLib::Perl));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("error")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("codelib_perl.xml")));
    EXPECT_EQ(panel->Tree()->topLevelItemCount(), 0);
}

TEST_F(LibraryUi, PhpEntriesWithoutADocumentOpenTheManual)
{
    int lookups = 0;
    // Counts each call of the lookup command.
    fake.registry.Command(QStringLiteral("actLookup")).SetHandler([&] { ++lookups; });
    auto *panel = Page<TCodeLibPanel>("PageCodeLib");
    panel->Activated();
    QTreeWidgetItem *merge = Node(panel->Tree(), QStringLiteral("array_merge"));
    ASSERT_TRUE(merge);
    panel->Tree()->setCurrentItem(merge);
    // Without a document the popup offers "<name> » PHP Manual" and disables insertion.
    panel->popup_codelibPopup();
    EXPECT_TRUE(panel->LookupItem()->isVisible());
    EXPECT_EQ(panel->LookupItem()->text(), QStringLiteral("array_merge \u00BB PHP Manual"));
    EXPECT_FALSE(panel->InsertItem()->isEnabled());
    // Without a document the double click opens the manual instead of inserting.
    panel->CodeLibDblClick();
    EXPECT_EQ(lookups, 1);

    TEditMemo &memo = Open(QStringLiteral("$a"));
    memo.selectAll();
    // With a document, the same node wraps the selection, and no lookup happens.
    panel->CodeLibDblClick();
    EXPECT_EQ(memo.text(), QStringLiteral("array_merge($a)"));
    EXPECT_EQ(lookups, 1);

    // A group node offers no manual entry.
    panel->Tree()->setCurrentItem(merge->parent());
    panel->popup_codelibPopup();
    EXPECT_FALSE(panel->LookupItem()->isVisible());
}

TEST_F(LibraryUi, SearchFindsTheNextNodeHoldingTheText)
{
    auto *panel = Page<TCodeLibPanel>("PageCodeLib");
    panel->Selector()->setCurrentIndex(int(TCodeLib::CSS));
    panel->SearchBox()->setText(QStringLiteral("FONT-"));
    // Text matches without regard to case. The first search finds font-family, and searching again
    // moves on to font-size.
    ASSERT_TRUE(panel->Search(false));
    EXPECT_EQ(panel->Tree()->currentItem()->text(0), QStringLiteral("font-family"));
    ASSERT_TRUE(panel->Search(true));
    EXPECT_EQ(panel->Tree()->currentItem()->text(0), QStringLiteral("font-size"));
    panel->SearchBox()->setText(QStringLiteral("no such thing"));
    // A failed search returns false and shows a message through the warning or error hook.
    EXPECT_FALSE(panel->Search(true));
    EXPECT_EQ(messages.last(), QStringLiteral("The search string could not be found in the code library!"));
}

// ---------------------------------------------------------------- templates

TEST_F(LibraryUi, EditsOnTheStartPageSurviveANewTemplateOnTheToolPanel)
{
    // Builds the start page's template panel from its registered slot. It shares its lists with
    // the tool page.
    QWidget *startWidget = fake.registry.BuildSlot(QStringLiteral("StartTemplates"), &fake.window);
    auto *start = qobject_cast<TTemplatePanel *>(startWidget);
    auto *tool = Page<TTemplatePanel>("PageTemplates");
    ASSERT_TRUE(start && tool);
    fake.window.show();
    start->show();
    EXPECT_EQ(start->SelectedCategory(), 0) << "the start page opens on General";
    start->SelectCategory(1);
    tool->SelectCategory(1);

    answers << TListEntry{QStringLiteral("page"), QStringLiteral("<?php\n\techo 1;\n")};
    // A template added on the start page appears on the tool panel at once.
    start->NewClick();
    ASSERT_EQ(tool->List()->topLevelItemCount(), 1) << "the tool panel shows it at once";

    start->SelectRow(0);
    answers << TListEntry{QStringLiteral("page"), QStringLiteral("<?php\n\techo 2;\n")};
    start->EditClick();
    // The template dialog hides the caret-marker item that snippets offer.
    EXPECT_EQ(dialogs.last().description, QStringLiteral("Edit selected template"));
    EXPECT_FALSE(dialogs.last().cursorItemVisible);

    answers << TListEntry{QStringLiteral("another"), QStringLiteral("x")};
    // A New click on the tool panel after the edit must keep the start page's edit. So the file
    // holds "another" and the edited "page", in sorted order.
    tool->NewClick();

    const auto stored = ReadXmlList(XmlListKind::Templates, fake.userFolder + QStringLiteral("templates_php.xml"));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value, (XmlRows{{QStringLiteral("another"), QStringLiteral("x")},
                                     {QStringLiteral("page"), QStringLiteral("<?php\n\techo 2;\n")}}));
    ASSERT_EQ(start->List()->topLevelItemCount(), 2);
    EXPECT_EQ(start->List()->topLevelItem(1)->text(0), QStringLiteral("page"));

    // Exporting from the tool panel copies what both show.
    const QString target = fake.temp.path() + QStringLiteral("/templates-copy.xml");
    LibraryDialogs().saveFileName = [&](QWidget *, const QString &, const QString &, const QString &) { return target; };
    // The tool panel exports the file that both pages show.
    tool->ExportClick();
    EXPECT_EQ(ReadBytes(target), ReadBytes(fake.userFolder + QStringLiteral("templates_php.xml")));

    // Delete on one page empties the row on both.
    tool->SelectRow(0);
    tool->DeleteClick();
    // A delete on the tool panel removes the row from the start page too.
    EXPECT_EQ(start->List()->topLevelItemCount(), 1);
}

TEST_F(LibraryUi, UseOpensTheTemplateInANewDocumentOfItsLanguage)
{
    fake.settings.insert(QStringLiteral("chkEditorTabsToSpaces"), true);
    fake.settings.insert(QStringLiteral("intEditorTabWidthUpDownSmall"), 2);
    auto *tool = Page<TTemplatePanel>("PageTemplates");
    tool->SelectCategory(11);  // Python
    answers << TListEntry{QStringLiteral("main"), QStringLiteral("def main():\n\tpass\n")};
    tool->NewClick();
    tool->SelectRow(0);
    tool->UseClick();
    ASSERT_TRUE(fake.active);
    // With spaces for tabs at width 2, "\tpass" becomes "  pass", and line feeds become CR LF. The
    // new document starts unmodified.
    EXPECT_EQ(fake.active->EditMemo()->text(), QStringLiteral("def main():\r\n  pass\r\n"));
    EXPECT_EQ(fake.active->SyntaxItem(), TSyntaxItem::Python);
    EXPECT_FALSE(fake.active->EditMemo()->isModified());

    // Category 0 gives no highlighter.
    tool->SelectCategory(0);
    answers << TListEntry{QStringLiteral("plain"), QStringLiteral("text")};
    tool->NewClick();
    tool->SelectRow(0);
    tool->UseClick();
    EXPECT_EQ(fake.active->SyntaxItem(), TSyntaxItem::None);
}

// ---------------------------------------------------------------- new documents

TEST_F(LibraryUi, TheNewDocumentTreeMakesEachKind)
{
    QWidget *slot = fake.registry.BuildSlot(QStringLiteral("StartNewDocumentTree"), &fake.window);
    auto *tree = qobject_cast<TNewDocumentView *>(slot);
    ASSERT_TRUE(tree);
    // With this setting off, the PHP node gives the PHP highlighter rather than Multi. The author
    // name includes < and & to test escaping.
    fake.settings.insert(QStringLiteral("cb_intelligent_highlighter"), false);
    fake.settings.insert(QStringLiteral("edtAuthorName"), QStringLiteral("Ann <A&B>"));
    fake.settings.insert(QStringLiteral("edtAuthorEmail"), QStringLiteral("ann@example.org"));
    fake.settings.insert(QStringLiteral("cbVersionHTML"), 3);

    // Nodes that are no kind of document do nothing.
    ASSERT_TRUE(tree->SelectNode(QStringLiteral("SQL")));
    tree->PopupNewDocumentPopup();
    EXPECT_FALSE(tree->NewItem()->isEnabled());
    EXPECT_EQ(tree->NewItem()->text(), QStringLiteral("Create a New File"));
    EXPECT_FALSE(tree->actNewDocumentTreeRun());
    EXPECT_TRUE(fake.documents.isEmpty());

    fake.phpTemplate = QStringLiteral("<?php\n// [$username] [$email]\n[$cursor]\n// [$year]-[$month] [$cursor]\n?>");
    ASSERT_TRUE(tree->SelectNode(QStringLiteral("PHP")));
    tree->PopupNewDocumentPopup();
    EXPECT_EQ(tree->NewItem()->text(), QStringLiteral("Create a New PHP File"));
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(tree->actNewDocumentTreeRun());
    TEditMemo *php = fake.active->EditMemo();
    EXPECT_EQ(php->text(), QStringLiteral("<?php\r\n// Ann <A&B> ann@example.org\r\n\r\n// %1-%2 \r\n?>")
                               .arg(today.year())
                               .arg(today.month()));
    EXPECT_EQ(php->caretXY(), (TBufferCoord{1, 3}));
    EXPECT_EQ(fake.active->SyntaxItem(), TSyntaxItem::PHP);
    EXPECT_FALSE(php->isModified());

    ASSERT_TRUE(tree->SelectNode(QStringLiteral("HTML")));
    ASSERT_TRUE(tree->actNewDocumentTreeRun());
    TEditMemo *html = fake.active->EditMemo();
    const QStringList lines = html->lines();
    // In HTML the author's < and & are escaped, but > is not. The title is "Untitled 2" because
    // this is the second document made.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("\" />")));
    EXPECT_EQ(lines[5], QStringLiteral("\t<meta name=\"author\" content=\"Ann &lt;A&amp;B>\" />"));
    EXPECT_EQ(lines[7], QStringLiteral("\t<title>Untitled 2</title>"));
    EXPECT_EQ(html->caretY(), 13);

    ASSERT_TRUE(tree->SelectNode(QStringLiteral("Oracle")));
    ASSERT_TRUE(tree->actNewDocumentTreeRun());
    EXPECT_EQ(fake.active->SyntaxItem(), TSyntaxItem::SQL);
    // An SQL leaf also sets the dialect on the shared highlighters.
    EXPECT_EQ(fake.highlighters.sqlDialect(), TSqlDialect::Oracle);

    ASSERT_TRUE(tree->SelectNode(QStringLiteral("None")));
    ASSERT_TRUE(tree->actNewDocumentTreeRun());
    EXPECT_EQ(fake.active->SyntaxItem(), TSyntaxItem::None);
    // Four documents exist: PHP, HTML, Oracle and None; the SQL group made none.
    EXPECT_EQ(fake.documents.size(), 4);
}

}  // namespace

// The code explorer's tree without a view: its shape, the merge that keeps
// nodes across parses, the filter, the go-to targets and the tree state of
// a file. Every refresh frees the declarations shown before, as the code
// manager does, and a model tester checks every change the view is told.

#include "codemanager_fixture.h"

#include "codeintel/codeexplorer.h"
#include "codeintel/codeparser.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

// Readable failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The static registers an environment for a core application before any test runs.
const auto *const g_app = ::testing::AddGlobalTestEnvironment(new kxtest::CoreApplicationEnvironment);

// PollFor pumps events for at most five seconds, up to 10 ms per pass. It checks pred once more at
// the end, so it reports the final state even when the deadline was hit.
template<class Pred>
bool PollFor(Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

// The fixture holds one literal and one dynamic dependency, a define, a variable assigned twice, a
// doc comment, by-reference parameters and returns, an abstract class, an interface extending two
// others, a class with parent, interface, constant, property, constructor and static method, and a
// plain class.
const char kClassFile[] = R"(<?php
include 'lib/a.php';
require_once $base . '/b.php';
define('LIMIT', 10);
$widget = 1;
$widget = 2;
/** Says hello. */
function target($x, &$y = 5) {}
function &getName() {}
abstract class Base {}
interface Named extends Countable, Stringable {}
class Widget extends Base implements Named {
    const SIZE = 3;
    protected $title;
    function __construct() {}
    public static function getLabel($a) {}
}
class Plain {
    function run() {}
}
)";

class ExplorerTest : public ::testing::Test {
protected:
    // Parses the text into a new container, shows it and frees the one shown
    // before: the tree must not read the old declarations afterwards.
    void Show(const QString &text, const QString &fileName = QStringLiteral("/work/p/class.php"))
    {
        // The new container reaches the model before Shown is replaced, so the previous container
        // is destroyed only after the model has switched to the new one.
        auto container = std::make_unique<TCodeFileContainer>(Items);
        container->FileName = fileName;
        const TCodeSource source = TCodeSource::FromText(text);
        Parser.Parse(source.Lines, *container);
        Model.ShowContainer(*container);
        Shown = std::move(container);
    }

    // The node reached through these captions from the top.
    TCodeExplorerNode *Node(const QStringList &path) const
    {
        // Captions are matched against NodeText, which lacks the counts shown in the view:
        // "Classes" finds the row displayed as "Classes (3)". The first match at each level is
        // taken, and a missing step gives null.
        const TCodeExplorerNode *node = Model.Top();
        for (const QString &caption : path) {
            const TCodeExplorerNode *next = nullptr;
            for (const auto &child : node->Children)
                if (Model.NodeText(*child) == caption) {
                    next = child.get();
                    break;
                }
            if (!next)
                return nullptr;
            node = next;
        }
        // Made non-const so tests can pass the node to SetExpanded and SetFocused.
        return const_cast<TCodeExplorerNode *>(node);
    }

    // The rows the model gives a view, one per line, indented by depth,
    // with the static text and a "+" on expanded rows.
    QStringList Outline(const QModelIndex &parent = {}, int depth = 0) const
    {
        // Rows are read through the model's index API, as a view reads them, not from the node
        // tree, and they keep the model's order.
        QStringList lines;
        for (int row = 0; row < Model.rowCount(parent); ++row) {
            const QModelIndex index = Model.index(row, 0, parent);
            const TCodeExplorerNode *node = Model.NodeOf(index);
            QString line = QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
            const QString extra = index.data(TCodeExplorerModel::StaticTextRole).toString();
            if (!extra.isEmpty())
                line += QLatin1Char(' ') + extra;
            if (node->Expanded)
                line += QStringLiteral(" +");
            lines << line << Outline(index, depth + 1);
        }
        return lines;
    }

    TCodeItemManager Items;
    TCodeParser Parser{Items};
    std::unique_ptr<TCodeFileContainer> Shown;
    TCodeExplorerModel Model;
    // In fatal mode any inconsistent change the model signals ends the test at once.
    QAbstractItemModelTester Tester{&Model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST_F(ExplorerTest, ShowsTheSectionsOfAFileAndItsClasses)
{
    // With parameters shown and three section kinds auto-expanded, those sections carry a "+";
    // Dependencies and Consts stay closed.
    Model.SetShowFunctionParams(true);
    Model.AutoExpandNode = CodeNodeBit(cntClasses) | CodeNodeBit(cntFunctions) | CodeNodeBit(cntVariables);
    QStringList updates;
    // UpdateTree passes the file name on each build, once for this Show, and an empty name after
    // Clear.
    QObject::connect(&Model, &TCodeExplorerModel::UpdateTree, [&](const QString &name) { updates << name; });
    Show(QString::fromUtf8(kClassFile));

    // Children appear sorted by caption, so "$base..." comes before "lib/a.php" and "&getName()"
    // before "target(...)".
    EXPECT_EQ(Outline(), QStringList({
                             "class.php +",
                             "  Dependencies (2)",
                             "    $base.'/b.php' (dynamic)",
                             "    lib/a.php",
                             "  Classes (3) +",
                             // No parent, interfaces, constructor or destructor: the three lists only.
                             "    Base",
                             "      Functions (0)",
                             "      Variables (0)",
                             "      Consts (0)",
                             "    Plain",
                             "      Functions (1) +",
                             "        run()",
                             "      Variables (0)",
                             "      Consts (0)",
                             "    Widget",
                             "      Extends: Base",
                             "      Implements",
                             "        Named",
                             "      Class constructor",
                             "      Functions (2) +",
                             "        __construct()",
                             "        getLabel($a)",
                             "      Variables (1) +",
                             "        $title",
                             "      Consts (1)",
                             "        SIZE",
                             "  Functions (2) +",
                             "    &getName()",
                             "    target($x, &$y)",
                             "  Variables (1) +",
                             "    $widget (1)",
                             "      $widget",
                             "  Consts (1)",
                             "    LIMIT",
                             "  Interfaces (1)",
                             "    Named",
                             "      Extends",
                             "        Countable",
                             "        Stringable",
                             "      Functions (0)",
                             "      Variables (0)",
                             "      Consts (0)",
                         }));
    EXPECT_EQ(updates, QStringList{"/work/p/class.php"});

    const TCodeExplorerNode *widget = Node({"class.php", "Classes", "Widget"});
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(Model.NodeHint(*widget), QStringLiteral("class Widget extends Base\nimplements Named\n\n"
                                                      "*** Declared in /work/p/class.php at [12:7]"));
    EXPECT_EQ(Model.NodeHint(*Node({"class.php", "Classes", "Widget", "Functions", "getLabel($a)"})),
              QStringLiteral("public static function getLabel($a)\n\n*** Declared in /work/p/class.php at [16:28]"));
    EXPECT_EQ(Model.NodeHint(*Node({"class.php", "Functions", "target($x, &$y)"})),
              QStringLiteral("function target($x, &$y = 5)\n\n*** Declared in /work/p/class.php at [8:10]\n\n"
                             "*** Description \nSays hello."));
    // The column, 16, is that of the name's first letter, after the dollar: "    protected $"
    // fills columns 1 to 15.
    EXPECT_EQ(Model.NodeHint(*Node({"class.php", "Classes", "Widget", "Variables", "$title"})),
              QStringLiteral("protected $title\n\n*** Declared in /work/p/class.php at [14:16]"));
    EXPECT_EQ(Model.NodeHint(*Node({"class.php", "Dependencies", "$base.'/b.php'"})).section(u'\n', 0, 0),
              QStringLiteral("dynamic require_once $base.'/b.php'"));
    EXPECT_TRUE(Model.NodeHint(*Node({"class.php", "Classes"})).isEmpty());

    // Each node's image number is pinned; a literal and a dynamic dependency get different
    // numbers.
    struct Picture {
        QStringList path;
        int image;
    };
    for (const Picture &p : std::initializer_list<Picture>{
             {{"class.php"}, 0},
             {{"class.php", "Dependencies"}, 2},
             {{"class.php", "Classes"}, 3},
             {{"class.php", "Dependencies", "lib/a.php"}, 13},
             {{"class.php", "Dependencies", "$base.'/b.php'"}, 12},
             {{"class.php", "Classes", "Widget"}, 5},
             {{"class.php", "Classes", "Widget", "Extends: Base"}, 21},
             {{"class.php", "Classes", "Widget", "Implements"}, 20},
             {{"class.php", "Classes", "Widget", "Implements", "Named"}, 22},
             {{"class.php", "Classes", "Widget", "Class constructor"}, 4},
             {{"class.php", "Variables", "$widget"}, 7},
             {{"class.php", "Consts", "LIMIT"}, 8},
             {{"class.php", "Interfaces", "Named", "Extends", "Countable"}, 2},
         }) {
        const TCodeExplorerNode *node = Node(p.path);
        ASSERT_NE(node, nullptr) << p.path.join(u'/').toStdString();
        EXPECT_EQ(Model.ImageIndex(*node), p.image) << p.path.join(u'/').toStdString();
    }

    // Without parameters a function's caption also drops the leading "&", so "getName" is found.
    Model.SetShowFunctionParams(false);
    EXPECT_NE(Node({"class.php", "Functions", "getName"}), nullptr);

    // Clear empties the rows, marks the tree as not built and emits UpdateTree with an empty name.
    Model.Clear();
    EXPECT_EQ(Model.rowCount(), 0);
    EXPECT_FALSE(Model.Built());
    EXPECT_EQ(updates.last(), QString());
}

TEST_F(ExplorerTest, AReparseKeepsNodesExpansionAndFocus)
{
    // The second text replaces beta with zeta, adds area to Widget and adds a second variable.
    const QString before = QStringLiteral("<?php\n"
                                          "function alpha() {}\n"
                                          "function beta() {}\n"
                                          "function gamma() {}\n"
                                          "class Widget { function draw() {} function size() {} }\n"
                                          "$count = 1;\n");
    Show(before);
    TCodeExplorerNode *widget = Node({"class.php", "Classes", "Widget"});
    TCodeExplorerNode *draw = Node({"class.php", "Classes", "Widget", "Functions", "draw"});
    TCodeExplorerNode *gamma = Node({"class.php", "Functions", "gamma"});
    TCodeExplorerNode *variables = Node({"class.php", "Variables"});
    ASSERT_TRUE(widget && draw && gamma && variables);
    EXPECT_TRUE(variables->Expanded) << "sections expand when they first get children";
    Model.SetExpanded(widget, true);
    Model.SetExpanded(variables, false);   // the user closed it
    Model.SetFocused(draw);

    // An edit renames beta, adds a method and a second variable.
    Show(QStringLiteral("<?php\n"
                        "function alpha() {}\n"
                        "function zeta() {}\n"
                        "function gamma() {}\n"
                        "class Widget { function draw() {} function area() {} function size() {} }\n"
                        "$count = 1;\n"
                        "$total = 2;\n"));
    // The merge keeps the node objects of surviving declarations, so earlier pointers still reach
    // the same nodes.
    EXPECT_EQ(Node({"class.php", "Classes", "Widget"}), widget);
    EXPECT_EQ(Node({"class.php", "Classes", "Widget", "Functions", "draw"}), draw);
    EXPECT_EQ(Node({"class.php", "Functions", "gamma"}), gamma);
    EXPECT_EQ(Model.Focused(), draw);
    EXPECT_TRUE(widget->Expanded);
    EXPECT_FALSE(variables->Expanded) << "a section the user collapsed stays collapsed";
    EXPECT_EQ(Node({"class.php", "Functions", "beta"}), nullptr);
    EXPECT_EQ(Outline().mid(Outline().indexOf("  Functions (3) +"), 4),
              QStringList({"  Functions (3) +", "    alpha", "    gamma", "    zeta"}))
        << "the renamed function at its sorted place";
    EXPECT_EQ(Node({"class.php", "Classes", "Widget", "Functions", "area"})->Item.Line, 5);

    // The focused declaration goes: so does the focus.
    Show(QStringLiteral("<?php\nclass Widget { function size() {} }\n"));
    // Widget survives, but draw is gone, so the focus clears and Functions is left without
    // children.
    EXPECT_EQ(Node({"class.php", "Classes", "Widget"}), widget);
    EXPECT_EQ(Model.Focused(), nullptr);
    EXPECT_EQ(Node({"class.php", "Functions"})->Children.size(), 0u);
}

TEST_F(ExplorerTest, TheFilterListsMatchesUnderTheSearchResults)
{
    Show(QStringLiteral("<?php\n"
                        "function getName() {}\n"
                        "function target() {}\n"
                        "function other() {}\n"
                        "$widget = 1;\n"
                        "$name = 2;\n"));
    const QStringList unfiltered = Outline();
    // With true the filter waits for its timer, so the tree is unchanged until FilterPending turns
    // false.
    Model.SetFilter(QStringLiteral("get"), true);
    EXPECT_TRUE(Model.FilterPending());
    EXPECT_EQ(Outline(), unfiltered) << "a delayed filter waits for its timer";
    EXPECT_TRUE(PollFor([&] { return !Model.FilterPending(); }));
    // "get" matches anywhere in a name, so target and $widget are listed along with getName.
    EXPECT_EQ(Outline(), QStringList({"Search results in class.php (3) +", "  getName", "  target", "  $widget"}));

    // A reparse while filtering filters the new declarations.
    Show(QStringLiteral("<?php\nfunction getName() {}\nfunction budget() {}\n"));
    // budget contains "get" and is listed; the new parse is filtered without a new SetFilter.
    EXPECT_EQ(Outline(), QStringList({"Search results in class.php (2) +", "  budget", "  getName"}));

    // An empty filter returns to the full tree; Variables keeps its "+" though it has no rows, and
    // neither the root nor the filter node can be collapsed.
    Model.SetFilter(QString(), true);
    EXPECT_EQ(Outline().first(), QStringLiteral("class.php +"));
    EXPECT_EQ(Outline(), QStringList({"class.php +", "  Dependencies (0)", "  Classes (0)", "  Functions (2) +",
                                      "    budget", "    getName", "  Variables (0) +", "  Consts (0)",
                                      "  Interfaces (0)"}))
        << "the root comes back as it was";
    EXPECT_FALSE(Model.CanCollapse(*Model.Root()));
    EXPECT_FALSE(Model.CanCollapse(*Model.FilterNode()));
}

TEST_F(ExplorerTest, NodesLeadTheEditorToTheirDeclarations)
{
    Show(QString::fromUtf8(kClassFile));
    struct Case {
        QStringList path;
        std::optional<TCodeEditorJump> jump;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{"class.php", "Dependencies", "lib/a.php"}, TCodeEditorJump{2, 9, 11, false}},
             {{"class.php", "Dependencies", "$base.'/b.php'"}, TCodeEditorJump{3, 1, 0, true}},
             {{"class.php", "Functions", "target"}, TCodeEditorJump{8, 10, 6, false}},
             {{"class.php", "Classes", "Widget", "Class constructor"}, TCodeEditorJump{15, 14, 11, false}},
             {{"class.php", "Variables", "$widget", "$widget"}, TCodeEditorJump{6, 2, 6, false}},
             {{"class.php", "Classes"}, std::nullopt},
             {{"class.php", "Classes", "Widget", "Extends: Base"}, std::nullopt},
         }) {
        const TCodeExplorerNode *node = Node(c.path);
        ASSERT_NE(node, nullptr) << c.path.join(u'/').toStdString();
        EXPECT_EQ(Model.JumpOf(*node), c.jump) << c.path.join(u'/').toStdString();
    }
    // Without a code manager a parent class leads nowhere.
    EXPECT_FALSE(Model.GotoNode(*Node({"class.php", "Classes", "Widget", "Extends: Base"}), {}));
}

TEST_F(ExplorerTest, TheTreeStateOfAFileComesBackWithIt)
{
    Show(QString::fromUtf8(kClassFile));
    TCodeExplorerNode *widget = Node({"class.php", "Classes", "Widget"});
    Model.SetExpanded(widget, true);
    Model.SetExpanded(Node({"class.php", "Functions"}), false);
    // The stub gives 7 as the view's top row when the state is saved.
    Model.TopRowIndex = [] { return 7; };
    std::unique_ptr<TCodeTreeState> state = Model.NewTreeState();
    Model.SaveState(*state);

    Model.Clear();
    // Restored before the file was parsed again: it waits for the tree.
    Model.RestoreState(*state);
    // The parse after RestoreState applies the waiting state: the Widget and Functions choices
    // come back, and Variables stays expanded as before the save.
    Show(QString::fromUtf8(kClassFile));
    EXPECT_TRUE(Node({"class.php", "Classes", "Widget"})->Expanded);
    EXPECT_FALSE(Node({"class.php", "Functions"})->Expanded);
    EXPECT_TRUE(Node({"class.php", "Variables"})->Expanded);
    // The top row is handed out once, then the pending value is cleared.
    EXPECT_EQ(Model.TakePendingTopRow(), 7);
    EXPECT_EQ(Model.TakePendingTopRow(), std::nullopt);

    // A state saved while the tree was waiting keeps what it had.
    Model.Clear();
    Model.RestoreState(*state);
    std::unique_ptr<TCodeTreeState> again = Model.NewTreeState();
    Model.SaveState(*again);
    // The top row is read through the TVirtualTreeStateManager base of the state.
    EXPECT_EQ(static_cast<TVirtualTreeStateManager &>(*again).TopRow(), 7);
}

// With the code manager: the explorer follows the active document, and a
// parent class leads to every file that declares it.
class ExplorerManagerTest : public kxtest::CodeManagerTest {
protected:
    // The explorer is owned by the fixture; the test links it to the manager and unlinks it with
    // SetCodeExplorer(nullptr) at the end.
    TCodeExplorerModel Model;
};

TEST_F(ExplorerManagerTest, SwitchingDocumentsAndParentsInOtherFiles)
{
    const QString base1 = WriteFile("one/base.php", "<?php\nclass Base {}\n");
    const QString base2 = WriteFile("two/base.php", "<?php\n\n  class Base {}\n");
    Manager->AddFile(base1);
    Manager->AddFile(base2);
    kxtest::StringEditor ea(QStringLiteral("<?php\nclass Widget extends Base { function a() {} }\n"));
    kxtest::StringEditor eb(QStringLiteral("<?php\nfunction b() {}\n"));
    // Linked first: binding an editor makes its file's tree state.
    Model.SetManager(Manager.get());
    Manager->SetCodeExplorer(&Model);
    for (auto [name, editor] : {std::pair{QStringLiteral("/w/a.php"), &ea}, std::pair{QStringLiteral("/w/b.php"), &eb}}) {
        Manager->AddFile(name);
        Manager->SetFileEditor(name, editor);
    }
    Manager->SetActiveEditor(&ea);
    // The tree counts as ready only once it is built and the manager has finished working.
    ASSERT_TRUE(PollUntil([&] { return Model.Built() && !Manager->Working(); }));
    EXPECT_EQ(Model.FileName(), QStringLiteral("/w/a.php"));
    EXPECT_EQ(Model.ClassHits().size(), 1);
    EXPECT_EQ(Model.FunctionHits().size(), 1);

    TCodeExplorerNode *widget = Model.Root()->Child(cntClasses)->Children.at(0).get();
    TCodeExplorerNode *extends = widget->Child(cntClassExtends);
    TCodeSearchRecArray hits;
    QObject::connect(&Model, &TCodeExplorerModel::GotoFile, [&](const TCodeSearchRecArray &h) { hits = h; });
    // GotoNode on the parent class emits GotoFile with every declaration of Base the manager
    // knows, here one in each file.
    EXPECT_TRUE(Model.GotoNode(*extends, {}));
    ASSERT_EQ(hits.size(), 2);
    QStringList places;
    for (const TCodeSearchRec &hit : hits)
        places << QStringLiteral("%1 (%2:%3)").arg(hit.FileName).arg(hit.Column).arg(hit.Line);
    // Sorting makes the check independent of the order of the hits; each place is written as
    // column:line, giving 7:2 and 9:3.
    places.sort();
    EXPECT_EQ(places, QStringList({base1 + " (7:2)", base2 + " (9:3)"}));

    Model.SetExpanded(widget, true);
    // Switching to b.php and back to a.php rebuilds the tree from a.php's own tree state, which
    // keeps Widget expanded.
    Manager->SetActiveEditor(&eb);
    ASSERT_TRUE(PollUntil([&] { return Model.Built() && Model.FileName() == QStringLiteral("/w/b.php"); }));
    ASSERT_TRUE(WaitIdle());
    Manager->SetActiveEditor(&ea);
    ASSERT_TRUE(PollUntil([&] { return Model.Built() && Model.FileName() == QStringLiteral("/w/a.php"); }));
    EXPECT_TRUE(Model.Root()->Child(cntClasses)->Children.at(0)->Expanded) << "each file keeps its expanded nodes";
    Manager->SetCodeExplorer(nullptr);
}

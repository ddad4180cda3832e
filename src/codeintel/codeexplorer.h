#pragma once

// The code explorer's tree of the active document's declarations: included
// files, classes with their parents, interfaces, constructor, destructor,
// methods, fields and constants, functions, variables, constants and
// interfaces, and a second top node with the declarations a filter matched.
//
// The tree is a Qt item model without widgets: the view in the main window
// shows it, and tests drive it alone. The model holds the state the program
// relies on (which nodes are expanded, which one has the focus, which are
// hidden); a view mirrors it.
//
// A node keeps a copy of what it shows of its declaration, never a pointer
// to it: the parser thread frees the declarations a new parse replaced,
// while the tree still shows them.

#include "codeintel/codemanager.h"
#include "codeintel/codemodel.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

enum TCodeNodeType : uint8_t {
    cntNone = 0,
    cntRoot = 1,
    cntRootFilter = 2,
    cntIncludedFiles = 3,
    cntIncludeFile = 4,
    cntFunctions = 5,
    cntFunction = 6,
    cntConsts = 7,
    cntConst = 8,
    cntVariables = 9,
    cntVariableList = 10,
    cntVariable = 11,
    cntClasses = 12,
    cntClass = 13,
    cntClassContructor = 14,
    cntClassDestructor = 15,
    cntClassExtends = 16,
    cntClassImplements = 17,
    cntClassImplement = 18,
    cntInterfaces = 19,
    cntInterface = 20,
    cntInterfaceExtends = 21,
    cntInterfaceExtend = 22,
};

// One bit per node type.
using TCodeNodeTypes = uint32_t;
constexpr TCodeNodeTypes CodeNodeBit(TCodeNodeType type) { return TCodeNodeTypes(1) << type; }
constexpr TCodeNodeTypes AllCodeNodeTypes = (TCodeNodeTypes(1) << 23) - 1;

struct TCodeNodeParam {
    QString Name;
    bool ByRef = false;
    bool HasDefault = false;
    QString Default;
};

// What a node shows of its declaration, copied when the tree is refreshed.
struct TCodeNodeItem {
    bool Valid = false;                   // false: a section without a declaration
    TCodeItemKind Kind = TCodeItemKind(0);
    QByteArray Name;                      // UTF-8, in the model's order
    QString Text;                         // the same as text
    int Line = 0;
    int Column = 0;
    TCodeItemModifiers Modifiers = 0;
    bool ByRef = false;
    bool Member = false;                  // method, field or class constant
    uint8_t IncludeKind = 0;
    bool IsExpression = false;
    std::vector<TCodeNodeParam> Params;
    QString DocComment;
    // Classes and interfaces.
    uint8_t ClassModifier = 0;
    QString ParentName;
    QStringList Extends;                  // implemented (class) or extended (interface)
    TCodeItemId Id;

    static TCodeNodeItem Of(const TCodeItem &item);
};

struct TCodeExplorerNode {
    TCodeNodeType Kind = cntNone;
    TCodeNodeItem Item;
    bool Expanded = false;
    bool Hidden = false;
    TCodeExplorerNode *Parent = nullptr;
    int Index = 0;            // among Parent->Children
    int HiddenChildren = 0;
    std::vector<std::unique_ptr<TCodeExplorerNode>> Children;

    TCodeExplorerNode *Child(TCodeNodeType kind) const;
};

// Where the editor goes for a node: the caret on the column and line, the
// line centred, and either so many characters or the word there selected.
struct TCodeEditorJump {
    int Line = 0;
    int Column = 0;
    int SelectLength = 0;
    bool SelectWord = false;
    friend bool operator==(const TCodeEditorJump &, const TCodeEditorJump &) = default;
};

class TCodeExplorerModel;

// The expanded nodes of one file's tree and its top row, kept while the
// file is not shown. Children are known by their captions (the first child
// with a caption wins).
class TVirtualTreeStateManager : public TCodeTreeState {
public:
    struct TRecord {
        bool Expanded = false;
        QMap<QString, std::shared_ptr<TRecord>> Children;
    };

    // Records the node (the whole tree for none) and the top row (-1: none).
    void SaveState(const TCodeExplorerModel &tree, const TCodeExplorerNode *node, int topRow);
    // Sets the node's expanded state and its children's from the record;
    // gives the top row to show (-1: none), or nothing when no state exists.
    std::optional<int> RestoreState(TCodeExplorerModel &tree, TCodeExplorerNode *node) const;
    bool HasState() const { return bool(FState); }
    int TopRow() const { return FTopRow; }

private:
    std::shared_ptr<TRecord> FState;
    int FTopRow = -1;
};

class TCodeExplorerModel : public QAbstractItemModel, public TCodeExplorerLink {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1,   // TCodeNodeType
        StaticTextRole,                // "(3)", "(dynamic)" or empty
        ImageIndexRole,                // picture of the main window's tree images (-1: none)
    };

    explicit TCodeExplorerModel(QObject *parent = nullptr);
    ~TCodeExplorerModel() override;

    // ---- settings
    bool ShowFunctionParams() const { return FShowFunctionParams; }
    void SetShowFunctionParams(bool show);
    int FilterInterval() const { return FFilterInterval; }
    void SetFilterInterval(int ms);
    TCodeNodeTypes AutoExpandNode = AllCodeNodeTypes;
    // For the searches of parent classes and interfaces.
    void SetManager(TWebLexCodeManager *manager) { FManager = manager; }
    TWebLexCodeManager *Manager() const { return FManager; }

    // ---- TCodeExplorerLink
    void BeginUpdate() override;
    void EndUpdate() override;
    void ShowContainer(const TCodeFileContainer &container) override;
    void Clear() override;
    std::unique_ptr<TCodeTreeState> NewTreeState() override;
    void SaveState(TCodeTreeState &state) override;
    void RestoreState(const TCodeTreeState &state) override;

    // ---- the tree
    bool Built() const { return FBuilt; }
    TCodeExplorerNode *Root() const { return FRoot; }
    TCodeExplorerNode *FilterNode() const { return FFilterNode; }
    // The invisible holder of the two top nodes.
    TCodeExplorerNode *Top() const { return FTop.get(); }
    QString FileName() const { return FFileName; }   // full path; empty when cleared
    QString ShownName() const { return FShownName; } // without folder; "Untitled" at start

    // Texts of a node.
    QString NodeText(const TCodeExplorerNode &node) const;
    QString StaticText(const TCodeExplorerNode &node) const;
    QString NodeHint(const TCodeExplorerNode &node) const;
    int ImageIndex(const TCodeExplorerNode &node) const;

    // Expansion and focus, as the program and the view change them.
    void SetExpanded(TCodeExplorerNode *node, bool expanded);
    bool CanCollapse(const TCodeExplorerNode &node) const;
    TCodeExplorerNode *Focused() const { return FFocused; }
    void SetFocused(TCodeExplorerNode *node);

    // ---- filter
    QString Filter() const { return FFilter; }   // upper-cased; empty for none
    void SetFilter(const QString &text, bool delayed);
    void ApplyFilter();
    bool FilterPending() const;

    // ---- go to
    // Where the editor goes for the node; none for nodes that lead elsewhere
    // or nowhere.
    std::optional<TCodeEditorJump> JumpOf(const TCodeExplorerNode &node) const;
    // Moves the editor (through moveEditor) to the node's declaration, or,
    // for a parent class or interface, reports the files that declare it
    // (GotoFile). True when something was done.
    bool GotoNode(const TCodeExplorerNode &node, const std::function<void(const TCodeEditorJump &)> &moveEditor);

    // The file's classes and functions (methods too) as the declarations
    // toolbar lists them, taken when the tree was last refreshed.
    const TCodeSearchRecArray &ClassHits() const { return FClassHits; }
    const TCodeSearchRecArray &FunctionHits() const { return FFunctionHits; }

    // ---- nodes and indexes
    TCodeExplorerNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TCodeExplorerNode *node) const;
    // Whether the node is in the model's rows (itself and its ancestors shown).
    bool IsShown(const TCodeExplorerNode *node) const;
    int VisibleRow(const TCodeExplorerNode *node) const;

    // The view: its top row as an index among the shown rows.
    std::function<int()> TopRowIndex;
    // Set by RestoreState; the view scrolls there once the update is over.
    std::optional<int> TakePendingTopRow() { return std::exchange(FPendingTopRow, std::nullopt); }

    // ---- QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;

    bool Updating() const { return FUpdating > 0; }

signals:
    // OnGotoFile: the files that declare a parent class or interface.
    void GotoFile(const TCodeSearchRecArray &hits);
    // OnUpdateTree: the tree now shows this file (empty: none).
    void UpdateTree(const QString &fileName);
    // The model changed a node's expanded state (not when the view told it).
    void ExpandedChanged(const QModelIndex &index, bool expanded);
    // The outermost update ended: the view takes over the state.
    void UpdateFinished();
    // The user moved the focus to a node (through SetFocused).
    void FocusChanged(TCodeExplorerNode *node);

private:
    class TUpdate;
    using NodePtr = std::unique_ptr<TCodeExplorerNode>;
    using Builder = std::function<void(TCodeExplorerNode &, const TCodeItem &)>;

    TCodeExplorerNode *AddChild(TCodeExplorerNode &parent, TCodeNodeType kind, bool hidden = false);
    void InsertChildren(TCodeExplorerNode &parent, int position, std::vector<NodePtr> nodes);
    void RemoveChildren(TCodeExplorerNode &parent, int position, int count);
    void RemoveAllChildren(TCodeExplorerNode &parent);
    void SetHidden(TCodeExplorerNode &node, bool hidden);
    void Changed(TCodeExplorerNode &node);
    void Renumber(TCodeExplorerNode &parent, int from);
    void Forget(const TCodeExplorerNode &node);   // focus inside a removed subtree
    int VisibleRowAt(const TCodeExplorerNode &parent, int position) const;
    void ChangedAll(TCodeExplorerNode &node);

    void Build();
    void AddSections(TCodeExplorerNode &owner);
    void RefreshOwner(TCodeExplorerNode &owner, const TCodeContainer &container, const TCodeFileContainer *file);
    void MergeList(TCodeExplorerNode &section, const TCodeItemSortedList &list, TCodeNodeType kind);
    void UpdateNode(TCodeExplorerNode &node, const TCodeItem &item);
    NodePtr NewNode(TCodeNodeType kind, const TCodeItem &item);
    void RefreshIncludes(TCodeExplorerNode &section, const TCodeItemSortedList &list);
    void RefreshOccurrences(TCodeExplorerNode &node, const TCodeItem &item);
    void RefreshNames(TCodeExplorerNode &section, TCodeNodeType kind, const QStringList &names);
    void RefreshClassSections(TCodeExplorerNode &node, const TCodeItem &item);
    void SetLeafSection(TCodeExplorerNode &owner, TCodeNodeType kind, const TCodeItem *item, const QString &name);
    void CollectHits(const TCodeFileContainer &container);
    void FilterTimerFired();
    void ApplyPendingRestore();

    std::unique_ptr<TCodeExplorerNode> FTop;
    TCodeExplorerNode *FRoot = nullptr;
    TCodeExplorerNode *FFilterNode = nullptr;
    TCodeExplorerNode *FFocused = nullptr;
    bool FBuilt = false;
    QString FFileName;
    QString FShownName = QStringLiteral("Untitled");
    QString FFilter;
    bool FShowFunctionParams = false;
    int FFilterInterval = 250;
    QTimer *FFilterTimer = nullptr;
    QPointer<TWebLexCodeManager> FManager;
    int FUpdating = 0;
    TCodeSearchRecArray FClassHits;
    TCodeSearchRecArray FFunctionHits;
    std::optional<TVirtualTreeStateManager> FPendingRestore;
    std::optional<int> FPendingTopRow;
};

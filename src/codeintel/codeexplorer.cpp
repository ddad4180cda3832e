/*
 * Keeps the code explorer's tree as a Qt item model over a parsed file container. Each node owns
 * its children and holds a copied TCodeNodeItem, not pointers into the parse. A hidden node is
 * skipped in every row number the views see. ShowContainer builds the fixed root and sections
 * once, then merges each new parse into the existing nodes by name, so expansion state survives.
 * InsertChildren, RemoveChildren and SetHidden keep Index, HiddenChildren and Qt's row
 * notifications in step. A filter copies matching nodes under a separate node and hides the root.
 * Expansion is saved by caption path and replayed, waiting for the first build when needed.
 */
#include "codeintel/codeexplorer.h"

#include <QMetaMethod>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The section kinds whose static text shows a child count.
constexpr TCodeNodeTypes kSectionTypes = CodeNodeBit(cntIncludedFiles) | CodeNodeBit(cntFunctions)
                                         | CodeNodeBit(cntConsts) | CodeNodeBit(cntVariables)
                                         | CodeNodeBit(cntClasses) | CodeNodeBit(cntInterfaces);
// Kinds a filter looks at.
constexpr TCodeNodeTypes kFilteredTypes = CodeNodeBit(cntIncludeFile) | CodeNodeBit(cntFunction)
                                          | CodeNodeBit(cntConst) | CodeNodeBit(cntVariableList)
                                          | CodeNodeBit(cntVariable) | CodeNodeBit(cntClass)
                                          | CodeNodeBit(cntInterface);

bool IsType(TCodeNodeType kind, TCodeNodeTypes set) { return (CodeNodeBit(kind) & set) != 0; }

// The model's order: bytes compared unsigned, a prefix first.
int CompareNames(std::string_view a, std::string_view b)
{
    // memcmp compares unsigned bytes, so non-ASCII names sort after ASCII ones. With equal common
    // parts the shorter name comes first: "get" before "getName". memcmp is skipped when nothing
    // is common, so empty views are never passed to it.
    const size_t common = std::min(a.size(), b.size());
    if (const int c = common ? std::memcmp(a.data(), b.data(), common) : 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::string_view View(const QByteArray &bytes) { return {bytes.constData(), size_t(bytes.size())}; }

QString ModifierWords(TCodeItemModifiers modifiers)
{
    QString words;
    // Each of the low seven bits that is set adds its ModifierNames entry and a space, lowest bit
    // first; no bits give an empty string.
    for (int bit = 0; bit < 7; ++bit)
        if (modifiers & (1 << bit))
            words += QLatin1String(ModifierNames[bit]) + QLatin1Char(' ');
    return words;
}

QString FileNameOnly(const QString &path)
{
    // Only '/' separates; a path without one is returned whole.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

bool Contains(const TCodeExplorerNode *ancestor, const TCodeExplorerNode *node)
{
    // True when the node is the ancestor itself or lies anywhere below it.
    for (; node; node = node->Parent)
        if (node == ancestor)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- node data

TCodeNodeItem TCodeNodeItem::Of(const TCodeItem &item)
{
    // The copy holds only values (name bytes, texts, parameter copies), so a node stays readable
    // after the parse it came from is gone. A null name gives empty bytes.
    TCodeNodeItem copy;
    copy.Valid = true;
    copy.Kind = item.Kind;
    copy.Name = QByteArray(item.Name ? item.Name : "", item.NameLen);
    copy.Text = QString::fromUtf8(copy.Name);
    copy.Line = item.Line;
    copy.Column = item.Column;
    copy.Modifiers = item.Modifiers;
    copy.Id = item.Id;
    if (item.DocComment)
        copy.DocComment = item.DocComment->Text();
    switch (item.Kind) {
    case cikFunction:
        copy.ByRef = item.ByRef;
        // An item with an Owner counts as a member, and NodeHint then prefixes its modifier words.
        copy.Member = item.Owner != nullptr;
        for (const TCodeItem *param = item.FirstParam; param; param = param->Next) {
            TCodeNodeParam p{param->Text(), param->ByRef, param->DefaultValue != nullptr, {}};
            if (param->DefaultValue)
                p.Default = param->DefaultValue->Text();
            copy.Params.push_back(std::move(p));
        }
        break;
    case cikVariable:
    case cikConstant:
        copy.Member = item.Owner != nullptr;
        break;
    case cikInclude:
        copy.IncludeKind = item.IncludeKind;
        copy.IsExpression = item.IsExpression;
        break;
    case cikClass:
    case cikInterface:
        if (const TCodeInterfaceContainer *members = item.Members) {
            for (const QByteArray &name : members->Extends)
                copy.Extends << QString::fromUtf8(name);
            // Only a class container carries a class modifier and a parent name; an interface
            // leaves both empty.
            if (const auto *klass = dynamic_cast<const TCodeClassContainer *>(members)) {
                copy.ClassModifier = klass->ClassModifier;
                copy.ParentName = QString::fromUtf8(klass->ParentName);
            }
        }
        break;
    default:
        break;
    }
    return copy;
}

TCodeExplorerNode *TCodeExplorerNode::Child(TCodeNodeType kind) const
{
    // The first child of that kind, or null when there is none.
    for (const auto &child : Children)
        if (child->Kind == kind)
            return child.get();
    return nullptr;
}

// ---------------------------------------------------------------- state of a file's tree

namespace {

std::shared_ptr<TVirtualTreeStateManager::TRecord> Record(const TCodeExplorerModel &tree,
                                                          const TCodeExplorerNode &node)
{
    // Records the expansion of a node and, keyed by caption, of each shown child that has
    // children. With duplicate captions only the first one is kept.
    auto record = std::make_shared<TVirtualTreeStateManager::TRecord>();
    record->Expanded = node.Expanded;
    for (const auto &child : node.Children) {
        // A leaf has no state worth keeping.
        if (child->Hidden || child->Children.empty())
            continue;
        const QString caption = tree.NodeText(*child);
        if (!record->Children.contains(caption))
            record->Children.insert(caption, Record(tree, *child));
    }
    return record;
}

void Restore(TCodeExplorerModel &tree, TCodeExplorerNode &node, const TVirtualTreeStateManager::TRecord &record)
{
    // The invisible top is not expanded. Hidden children, and children whose caption has no
    // record, keep their state.
    if (&node != tree.Top())
        tree.SetExpanded(&node, record.Expanded);
    for (const auto &child : node.Children) {
        if (child->Hidden)
            continue;
        const auto found = record.Children.constFind(tree.NodeText(*child));
        if (found != record.Children.cend())
            Restore(tree, *child, **found);
    }
}

} // namespace

void TVirtualTreeStateManager::SaveState(const TCodeExplorerModel &tree, const TCodeExplorerNode *node, int topRow)
{
    // Without a node, the whole tree under the invisible top is recorded.
    FState = Record(tree, node ? *node : *tree.Top());
    FTopRow = topRow;
}

std::optional<int> TVirtualTreeStateManager::RestoreState(TCodeExplorerModel &tree, TCodeExplorerNode *node) const
{
    // With nothing saved, nothing changes; otherwise the tree is replayed inside one update, and
    // the saved top row is returned for the view to scroll to.
    if (!FState)
        return std::nullopt;
    tree.BeginUpdate();
    Restore(tree, node ? *node : *tree.Top(), *FState);
    tree.EndUpdate();
    return FTopRow;
}

// ---------------------------------------------------------------- model

class TCodeExplorerModel::TUpdate {
public:
    // Pairs BeginUpdate with EndUpdate, so UpdateFinished fires even when the scope is left early.
    explicit TUpdate(TCodeExplorerModel &model) : FModel(model) { FModel.BeginUpdate(); }
    ~TUpdate() { FModel.EndUpdate(); }

private:
    TCodeExplorerModel &FModel;
};

TCodeExplorerModel::TCodeExplorerModel(QObject *parent)
    : QAbstractItemModel(parent),
      FTop(std::make_unique<TCodeExplorerNode>()),
      FFilterTimer(new QTimer(this))
{
    // Single-shot: each delayed SetFilter restarts it, so the filter is applied once after typing
    // pauses.
    FFilterTimer->setSingleShot(true);
    FFilterTimer->setInterval(FFilterInterval);
    connect(FFilterTimer, &QTimer::timeout, this, &TCodeExplorerModel::FilterTimerFired);
}

TCodeExplorerModel::~TCodeExplorerModel()
{
    // Detaches only if the manager still points at this model.
    if (FManager && FManager->CodeExplorer() == this)
        FManager->SetCodeExplorer(nullptr);
}

void TCodeExplorerModel::SetShowFunctionParams(bool show)
{
    if (FShowFunctionParams == show)
        return;
    FShowFunctionParams = show;
    // Function captions depend on this setting, so every shown row is repainted.
    ChangedAll(*FTop);
}

void TCodeExplorerModel::SetFilterInterval(int ms)
{
    // A negative interval is clamped to 0.
    FFilterInterval = std::max(0, ms);
    FFilterTimer->setInterval(FFilterInterval);
}

void TCodeExplorerModel::BeginUpdate() { ++FUpdating; }

void TCodeExplorerModel::EndUpdate()
{
    // An EndUpdate at zero is ignored. UpdateFinished fires only when the outermost update ends.
    if (FUpdating > 0 && --FUpdating == 0)
        emit UpdateFinished();
}

// ---------------------------------------------------------------- structure

bool TCodeExplorerModel::IsShown(const TCodeExplorerNode *node) const
{
    // A node is shown when neither it nor any node above it, up to the invisible top, is hidden. A
    // node with no path to the top is not shown; the top itself is.
    for (; node; node = node->Parent) {
        if (node == FTop.get())
            return true;
        if (node->Hidden)
            return false;
    }
    return false;
}

int TCodeExplorerModel::VisibleRowAt(const TCodeExplorerNode &parent, int position) const
{
    // Turns a position in Children into the view's row by counting the shown siblings before it:
    // with children shown, hidden, shown, position 2 is row 1.
    if (parent.HiddenChildren == 0)
        return position;
    int row = 0;
    for (int i = 0; i < position; ++i)
        if (!parent.Children[size_t(i)]->Hidden)
            ++row;
    return row;
}

int TCodeExplorerModel::VisibleRow(const TCodeExplorerNode *node) const
{
    // The top has no parent, so its row is -1.
    return node && node->Parent ? VisibleRowAt(*node->Parent, node->Index) : -1;
}

TCodeExplorerNode *TCodeExplorerModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TCodeExplorerNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TCodeExplorerModel::IndexOf(const TCodeExplorerNode *node) const
{
    // The top and anything under a hidden node have no index, so views only ever reach shown
    // nodes.
    if (!node || node == FTop.get() || !IsShown(node))
        return {};
    return createIndex(VisibleRow(node), 0, const_cast<TCodeExplorerNode *>(node));
}

void TCodeExplorerModel::Renumber(TCodeExplorerNode &parent, int from)
{
    // Rewrites each Index from the changed position on, so Index always equals the position in
    // Children.
    for (size_t i = size_t(std::max(0, from)); i < parent.Children.size(); ++i)
        parent.Children[i]->Index = int(i);
}

void TCodeExplorerModel::Forget(const TCodeExplorerNode &node)
{
    // Clears the focus when it lies in a subtree about to be freed, so FFocused never points at a
    // deleted node.
    if (FFocused && Contains(&node, FFocused))
        FFocused = nullptr;
}

TCodeExplorerNode *TCodeExplorerModel::AddChild(TCodeExplorerNode &parent, TCodeNodeType kind, bool hidden)
{
    auto node = std::make_unique<TCodeExplorerNode>();
    node->Kind = kind;
    node->Hidden = hidden;
    TCodeExplorerNode *raw = node.get();
    std::vector<NodePtr> nodes;
    nodes.push_back(std::move(node));
    InsertChildren(parent, int(parent.Children.size()), std::move(nodes));
    return raw;
}

void TCodeExplorerModel::InsertChildren(TCodeExplorerNode &parent, int position, std::vector<NodePtr> nodes)
{
    if (nodes.empty())
        return;
    // Only shown nodes become rows, and only when the parent is shown. They are announced as one
    // block starting at the insert position's row: two shown and one hidden node inserted at
    // position 3, after one hidden sibling, give rows 2..3.
    int shownCount = 0;
    int hiddenCount = 0;
    for (const NodePtr &node : nodes) {
        node->Parent = &parent;
        (node->Hidden ? hiddenCount : shownCount) += 1;
    }
    const bool notify = shownCount > 0 && IsShown(&parent);
    if (notify) {
        const int row = VisibleRowAt(parent, position);
        beginInsertRows(IndexOf(&parent), row, row + shownCount - 1);
    }
    // The vector changes only between begin and end, as Qt requires.
    parent.Children.insert(parent.Children.begin() + position, std::make_move_iterator(nodes.begin()),
                           std::make_move_iterator(nodes.end()));
    parent.HiddenChildren += hiddenCount;
    Renumber(parent, position);
    if (notify)
        endInsertRows();
}

void TCodeExplorerModel::RemoveChildren(TCodeExplorerNode &parent, int position, int count)
{
    if (count <= 0)
        return;
    int shownCount = 0;
    int hiddenCount = 0;
    for (int i = position; i < position + count; ++i)
        (parent.Children[size_t(i)]->Hidden ? hiddenCount : shownCount) += 1;
    const bool notify = shownCount > 0 && IsShown(&parent);
    if (notify) {
        const int row = VisibleRowAt(parent, position);
        beginRemoveRows(IndexOf(&parent), row, row + shownCount - 1);
    }
    // Focus is cleared before the erase, because the unique pointers free the nodes.
    for (int i = position; i < position + count; ++i)
        Forget(*parent.Children[size_t(i)]);
    parent.Children.erase(parent.Children.begin() + position, parent.Children.begin() + position + count);
    parent.HiddenChildren -= hiddenCount;
    Renumber(parent, position);
    if (notify)
        endRemoveRows();
}

void TCodeExplorerModel::RemoveAllChildren(TCodeExplorerNode &parent)
{
    RemoveChildren(parent, 0, int(parent.Children.size()));
}

void TCodeExplorerModel::SetHidden(TCodeExplorerNode &node, bool hidden)
{
    // Unchanged state and the parentless top are ignored. The row is taken before the flag
    // changes: when hiding, the node is its own row; when showing, only earlier siblings count, so
    // the row is where it will appear.
    if (node.Hidden == hidden || !node.Parent)
        return;
    TCodeExplorerNode &parent = *node.Parent;
    const bool notify = IsShown(&parent);
    const int row = VisibleRowAt(parent, node.Index);
    if (hidden) {
        if (notify)
            beginRemoveRows(IndexOf(&parent), row, row);
        node.Hidden = true;
        ++parent.HiddenChildren;
        if (notify)
            endRemoveRows();
    } else {
        if (notify)
            beginInsertRows(IndexOf(&parent), row, row);
        node.Hidden = false;
        --parent.HiddenChildren;
        if (notify)
            endInsertRows();
    }
}

void TCodeExplorerModel::Changed(TCodeExplorerNode &node)
{
    // Only shown nodes are announced.
    if (!IsShown(&node))
        return;
    const QModelIndex index = IndexOf(&node);
    emit dataChanged(index, index);
}

void TCodeExplorerModel::ChangedAll(TCodeExplorerNode &node)
{
    // Each shown parent announces all its shown rows as one range, and then its children recurse;
    // hidden subtrees stop the recursion.
    if (node.Children.empty() || !IsShown(&node))
        return;
    const QModelIndex parent = IndexOf(&node);
    const int rows = rowCount(parent);
    if (rows > 0)
        emit dataChanged(index(0, 0, parent), index(rows - 1, 0, parent));
    for (const auto &child : node.Children)
        ChangedAll(*child);
}

void TCodeExplorerModel::SetExpanded(TCodeExplorerNode *node, bool expanded)
{
    // The state is stored even for a node that is not shown, but signals go only to shown nodes.
    // ImageIndexRole is named because section icons depend on Expanded.
    if (!node || node == FTop.get() || node->Expanded == expanded)
        return;
    node->Expanded = expanded;
    if (IsShown(node)) {
        const QModelIndex index = IndexOf(node);
        emit ExpandedChanged(index, expanded);
        emit dataChanged(index, index, {ImageIndexRole});
    }
}

bool TCodeExplorerModel::CanCollapse(const TCodeExplorerNode &node) const
{
    // The filter node never collapses, and the root collapses only while a filter is set.
    if (node.Kind == cntRootFilter)
        return false;
    if (node.Kind == cntRoot)
        return !FFilter.isEmpty();
    return true;
}

void TCodeExplorerModel::SetFocused(TCodeExplorerNode *node)
{
    if (FFocused == node)
        return;
    FFocused = node;
    emit FocusChanged(node);
}

// ---------------------------------------------------------------- showing a container

void TCodeExplorerModel::Build()
{
    // The root gets its six sections while it is still detached, so no signal fires for them. It
    // is expanded before insertion, and it enters the top together with the hidden filter node in
    // one insert.
    auto root = std::make_unique<TCodeExplorerNode>();
    root->Kind = cntRoot;
    auto filter = std::make_unique<TCodeExplorerNode>();
    filter->Kind = cntRootFilter;
    filter->Hidden = true;
    FRoot = root.get();
    FFilterNode = filter.get();
    for (TCodeNodeType section : {cntIncludedFiles, cntClasses, cntFunctions, cntVariables, cntConsts, cntInterfaces})
        AddChild(*FRoot, section);
    FRoot->Expanded = true;
    std::vector<NodePtr> top;
    top.push_back(std::move(root));
    top.push_back(std::move(filter));
    InsertChildren(*FTop, 0, std::move(top));
    FBuilt = true;
}

void TCodeExplorerModel::AddSections(TCodeExplorerNode &owner)
{
    // All of them on both kinds, the ones that do not apply hidden.
    for (TCodeNodeType section : {cntClassExtends, cntClassImplements, cntInterfaceExtends, cntClassContructor,
                                  cntClassDestructor})
        AddChild(owner, section, true);
    for (TCodeNodeType section : {cntFunctions, cntVariables, cntConsts})
        AddChild(owner, section);
}

void TCodeExplorerModel::ShowContainer(const TCodeFileContainer &container)
{
    TUpdate update(*this);
    // The first show builds the fixed nodes. Later shows drop the old results, which are copies of
    // the previous parse, and ApplyFilter rebuilds them after the merge.
    if (!FBuilt)
        Build();
    else if (!FFilter.isEmpty())
        RemoveAllChildren(*FFilterNode);
    FFileName = container.FileName;
    FShownName = FileNameOnly(container.FileName);
    // The root's and the filter node's captions carry the file name.
    Changed(*FRoot);
    Changed(*FFilterNode);
    RefreshOwner(*FRoot, container, &container);
    CollectHits(container);
    if (!FFilter.isEmpty())
        ApplyFilter();
    // A state restored before the first build is applied now that nodes exist.
    ApplyPendingRestore();
    emit UpdateTree(FFileName);
}

void TCodeExplorerModel::CollectHits(const TCodeFileContainer &container)
{
    // Both lists are refilled from this container alone through the manager's static search.
    FClassHits.clear();
    FFunctionHits.clear();
    TWebLexCodeManager::SearchContainer(container, container.FileName, ckClasses, FClassHits);
    TWebLexCodeManager::SearchContainer(container, container.FileName, ckFunctions, FFunctionHits);
}

void TCodeExplorerModel::RefreshOwner(TCodeExplorerNode &owner, const TCodeContainer &container,
                                      const TCodeFileContainer *file)
{
    // Each section is expanded when it has entries now and either was
    // expanded or had none before, so a section the user closed stays so.
    std::vector<std::pair<TCodeExplorerNode *, bool>> before;
    // Records, before the merge, whether each section had entries.
    for (const auto &child : owner.Children)
        before.emplace_back(child.get(), !child->Children.empty());

    // Includes come only with a file; class owners pass null. Class nodes have no Classes or
    // Interfaces section, so those merges are skipped for them.
    if (file)
        RefreshIncludes(*owner.Child(cntIncludedFiles), file->Includes);
    if (TCodeExplorerNode *classes = owner.Child(cntClasses))
        MergeList(*classes, container.Classes, cntClass);
    MergeList(*owner.Child(cntFunctions), container.Functions, cntFunction);
    MergeList(*owner.Child(cntVariables), container.Variables, cntVariable);
    MergeList(*owner.Child(cntConsts), container.Constants, cntConst);
    if (TCodeExplorerNode *interfaces = owner.Child(cntInterfaces))
        MergeList(*interfaces, container.Interfaces, cntInterface);

    for (const auto &[section, hadChildren] : before) {
        // Only kinds in AutoExpandNode are opened automatically.
        if (!section->Children.empty() && !section->Expanded && !hadChildren
            && (CodeNodeBit(section->Kind) & AutoExpandNode))
            SetExpanded(section, true);
    }
}

TCodeExplorerModel::NodePtr TCodeExplorerModel::NewNode(TCodeNodeType kind, const TCodeItem &item)
{
    auto node = std::make_unique<TCodeExplorerNode>();
    node->Kind = kind;
    // Not in the tree yet: filled without telling anyone, then inserted whole.
    UpdateNode(*node, item);
    return node;
}

void TCodeExplorerModel::UpdateNode(TCodeExplorerNode &node, const TCodeItem &item)
{
    // The item copy is replaced on each refresh. A class or interface node gets its sections once,
    // on its first update, and refreshes them every time.
    node.Item = TCodeNodeItem::Of(item);
    switch (node.Kind) {
    case cntVariable:
    case cntVariableList:
        RefreshOccurrences(node, item);
        break;
    case cntClass:
    case cntInterface:
        if (node.Children.empty())
            AddSections(node);
        RefreshClassSections(node, item);
        break;
    default:
        break;
    }
    Changed(node);
}

void TCodeExplorerModel::MergeList(TCodeExplorerNode &section, const TCodeItemSortedList &list, TCodeNodeType kind)
{
    // The nodes and the list are both in name order: walk them together, so
    // nodes of unchanged names stay (with their state) and only the
    // differences are inserted or removed.
    const int count = list.Count();
    int i = 0;
    int j = 0;
    while (j < count) {
        // List entries past the last node are appended in one insert.
        if (i >= int(section.Children.size())) {
            std::vector<NodePtr> tail;
            for (; j < count; ++j)
                tail.push_back(NewNode(kind, *list[j]));
            const int added = int(tail.size());
            InsertChildren(section, i, std::move(tail));
            i += added;
            break;
        }
        TCodeExplorerNode &node = *section.Children[size_t(i)];
        const TCodeItem &item = *list[j];
        const int order = CompareNames(item.NameView(), View(node.Item.Name));
        if (order == 0) {
            UpdateNode(node, item);
            ++i;
            ++j;
        } else if (order < 0) {
            // A run of new names sorting before the current node is inserted in one call, and then
            // i points at that node again.
            std::vector<NodePtr> run;
            for (; j < count && CompareNames(list[j]->NameView(), View(node.Item.Name)) < 0; ++j)
                run.push_back(NewNode(kind, *list[j]));
            const int added = int(run.size());
            InsertChildren(section, i, std::move(run));
            i += added;
        } else {
            // Nodes sorting before the current item are gone from the parse and are removed as one
            // block.
            int end = i;
            while (end < int(section.Children.size())
                   && CompareNames(View(section.Children[size_t(end)]->Item.Name), item.NameView()) < 0)
                ++end;
            RemoveChildren(section, i, end - i);
        }
    }
    // Nodes left after the list ends are removed.
    RemoveChildren(section, i, int(section.Children.size()) - i);
    // The section's count text changes with its children.
    Changed(section);
}

void TCodeExplorerModel::RefreshOccurrences(TCodeExplorerNode &node, const TCodeItem &item)
{
    // The head occurrence is the node itself, and each further one in its Next chain becomes a
    // child: three occurrences give a list node with two children. A single occurrence turns the
    // node back into a plain variable.
    const TCodeNodeType kind = item.Next ? cntVariableList : cntVariable;
    if (node.Kind != kind) {
        node.Kind = kind;
        Changed(node);
    }
    // Further occurrences, reused in order.
    int index = 0;
    std::vector<NodePtr> added;
    for (const TCodeItem *occurrence = item.Next; occurrence; occurrence = occurrence->Next, ++index) {
        if (index < int(node.Children.size())) {
            TCodeExplorerNode &child = *node.Children[size_t(index)];
            child.Item = TCodeNodeItem::Of(*occurrence);
            Changed(child);
        } else {
            auto child = std::make_unique<TCodeExplorerNode>();
            child->Kind = cntVariable;
            child->Item = TCodeNodeItem::Of(*occurrence);
            added.push_back(std::move(child));
        }
    }
    // At most one of these does anything: surplus children are removed, or new ones are appended
    // after the reused ones.
    const int kept = std::min(index, int(node.Children.size()));
    RemoveChildren(node, kept, int(node.Children.size()) - kept);
    InsertChildren(node, kept, std::move(added));
}

void TCodeExplorerModel::RefreshIncludes(TCodeExplorerNode &section, const TCodeItemSortedList &list)
{
    // Every include and its duplicates in list order, nodes reused in order.
    int index = 0;
    std::vector<NodePtr> added;
    // Each include and its Next duplicates are flattened into one list and matched to nodes by
    // position, not by name.
    for (const TCodeItem *head : list) {
        for (const TCodeItem *include = head; include; include = include->Next, ++index) {
            if (index < int(section.Children.size())) {
                TCodeExplorerNode &node = *section.Children[size_t(index)];
                node.Item = TCodeNodeItem::Of(*include);
                Changed(node);
            } else {
                auto node = std::make_unique<TCodeExplorerNode>();
                node->Kind = cntIncludeFile;
                node->Item = TCodeNodeItem::Of(*include);
                added.push_back(std::move(node));
            }
        }
    }
    const int kept = std::min(index, int(section.Children.size()));
    RemoveChildren(section, kept, int(section.Children.size()) - kept);
    InsertChildren(section, kept, std::move(added));
    Changed(section);
}

void TCodeExplorerModel::RefreshNames(TCodeExplorerNode &section, TCodeNodeType kind, const QStringList &names)
{
    // Children are reused by position; a changed name resets the item to text alone, dropping any
    // copied declaration.
    const int kept = std::min(int(names.size()), int(section.Children.size()));
    for (int i = 0; i < kept; ++i) {
        TCodeExplorerNode &node = *section.Children[size_t(i)];
        if (node.Item.Text != names[i]) {
            node.Item = {};
            node.Item.Text = names[i];
            Changed(node);
        }
    }
    RemoveChildren(section, kept, int(section.Children.size()) - kept);
    std::vector<NodePtr> added;
    for (int i = kept; i < names.size(); ++i) {
        auto node = std::make_unique<TCodeExplorerNode>();
        node->Kind = kind;
        node->Item.Text = names[i];
        added.push_back(std::move(node));
    }
    InsertChildren(section, kept, std::move(added));
}

void TCodeExplorerModel::SetLeafSection(TCodeExplorerNode &owner, TCodeNodeType kind, const TCodeItem *item,
                                        const QString &name)
{
    // The section is shown for an item or a non-empty name and hidden otherwise; an owner without
    // the section is left alone.
    TCodeExplorerNode *section = owner.Child(kind);
    if (!section)
        return;
    const bool show = item || !name.isEmpty();
    if (item) {
        section->Item = TCodeNodeItem::Of(*item);
    } else {
        section->Item = {};
        section->Item.Text = name;
    }
    if (show)
        Changed(*section);
    SetHidden(*section, !show);
}

void TCodeExplorerModel::RefreshClassSections(TCodeExplorerNode &node, const TCodeItem &item)
{
    const TCodeInterfaceContainer *members = item.Members;
    if (!members)
        return;
    // Interface nodes get no constructor, destructor or parent name. A class whose members are not
    // a class container gets none either.
    const auto *klass = node.Kind == cntClass ? dynamic_cast<const TCodeClassContainer *>(members) : nullptr;
    SetLeafSection(node, cntClassContructor, klass ? klass->Constructor : nullptr, {});
    SetLeafSection(node, cntClassDestructor, klass ? klass->Destructor : nullptr, {});
    SetLeafSection(node, cntClassExtends, nullptr, klass ? node.Item.ParentName : QString());

    const QStringList none;
    for (TCodeNodeType section : {cntClassImplements, cntInterfaceExtends}) {
        TCodeExplorerNode *names = node.Child(section);
        const bool applies = section == cntClassImplements ? node.Kind == cntClass : node.Kind == cntInterface;
        // Implements on a class and Extends on an interface both read node.Item.Extends. The
        // section that does not apply gets an empty list and is hidden; both exist on every class
        // and interface node, added by AddSections.
        const QStringList &list = applies ? node.Item.Extends : none;
        const bool hadChildren = !names->Children.empty();
        RefreshNames(*names, section == cntClassImplements ? cntClassImplement : cntInterfaceExtend, list);
        SetHidden(*names, list.isEmpty());
        Changed(*names);
        if (!list.isEmpty() && !hadChildren && !names->Expanded && (CodeNodeBit(section) & AutoExpandNode))
            SetExpanded(names, true);
    }
    // The class's own functions, variables and constants merge like a file's, without includes.
    RefreshOwner(node, *members, nullptr);
}

void TCodeExplorerModel::ApplyPendingRestore()
{
    if (!FPendingRestore)
        return;
    // The pending state is used once; the top row it returns stays in FPendingTopRow.
    const TVirtualTreeStateManager state = *std::exchange(FPendingRestore, std::nullopt);
    FPendingTopRow = state.RestoreState(*this, nullptr);
}

void TCodeExplorerModel::Clear()
{
    TUpdate update(*this);
    // The timer stops so it cannot apply a filter to the cleared tree. FFilter is kept, and the
    // next ShowContainer builds anew.
    FFilterTimer->stop();
    beginResetModel();
    FTop->Children.clear();
    FTop->HiddenChildren = 0;
    FRoot = nullptr;
    FFilterNode = nullptr;
    FFocused = nullptr;
    FBuilt = false;
    endResetModel();
    FFileName.clear();
    FClassHits.clear();
    FFunctionHits.clear();
    FPendingRestore.reset();
    FPendingTopRow.reset();
    emit UpdateTree(QString());
}

// ---------------------------------------------------------------- tree state

std::unique_ptr<TCodeTreeState> TCodeExplorerModel::NewTreeState()
{
    return std::make_unique<TVirtualTreeStateManager>();
}

void TCodeExplorerModel::SaveState(TCodeTreeState &state)
{
    // A state of another kind is ignored.
    auto *keeper = dynamic_cast<TVirtualTreeStateManager *>(&state);
    if (!keeper)
        return;
    if (!FBuilt) {
        // Never shown since it was restored: keep what it had.
        if (FPendingRestore)
            *keeper = *FPendingRestore;
        return;
    }
    // TopRowIndex reports the view's top row, or -1 when it is not set.
    keeper->SaveState(*this, nullptr, TopRowIndex ? TopRowIndex() : -1);
}

void TCodeExplorerModel::RestoreState(const TCodeTreeState &state)
{
    const auto *keeper = dynamic_cast<const TVirtualTreeStateManager *>(&state);
    // An empty state changes nothing, not even a pending restore.
    if (!keeper || !keeper->HasState())
        return;
    if (!FBuilt) {
        // The file is not parsed yet: its tree comes with the next refresh.
        FPendingRestore = *keeper;
        return;
    }
    TUpdate update(*this);
    FPendingTopRow = keeper->RestoreState(*this, nullptr);
}

// ---------------------------------------------------------------- filter

void TCodeExplorerModel::SetFilter(const QString &text, bool delayed)
{
    // The filter is upper-cased once and compared with upper-cased node texts, so matching is a
    // case-insensitive substring test.
    const QString filter = text.toUpper();
    if (filter == FFilter)
        return;
    // Kept while no tree is shown as well, so the next file is filtered too.
    FFilter = filter;
    if (!FBuilt)
        return;
    FFilterTimer->stop();
    TUpdate update(*this);
    // Clearing drops the copies, hides the filter node and shows the root again.
    if (FFilter.isEmpty()) {
        RemoveAllChildren(*FFilterNode);
        SetHidden(*FFilterNode, true);
        SetHidden(*FRoot, false);
    } else if (delayed) {
        FFilterTimer->start();
    } else {
        ApplyFilter();
    }
}

bool TCodeExplorerModel::FilterPending() const { return FFilterTimer->isActive(); }

void TCodeExplorerModel::FilterTimerFired()
{
    // The tree or the filter may have been cleared while the timer ran.
    if (FBuilt && !FFilter.isEmpty())
        ApplyFilter();
}

void TCodeExplorerModel::ApplyFilter()
{
    FFilterTimer->stop();
    if (!FBuilt)
        return;
    TUpdate update(*this);
    // The results are rebuilt from scratch on each run.
    RemoveAllChildren(*FFilterNode);
    const auto matches = [this](const TCodeExplorerNode &node) {
        return node.Item.Text.toUpper().contains(FFilter);
    };
    const auto copy = [](const TCodeExplorerNode &node) {
        // A copy has the kind and the item but no children or expansion, so tooltips and jumps
        // still work from it.
        auto twin = std::make_unique<TCodeExplorerNode>();
        twin->Kind = node.Kind;
        twin->Item = node.Item;
        return twin;
    };
    std::vector<NodePtr> found;
    const std::function<void(const TCodeExplorerNode &)> walk = [&](const TCodeExplorerNode &node) {
        for (const auto &child : node.Children) {
            // Matches are collected flat, at any depth: a matching class and its matching
            // functions both appear. A matching variable list copies only its matching
            // occurrences, and its subtree is not walked again. A node that does not match is
            // still walked.
            if (IsType(child->Kind, kFilteredTypes) && matches(*child)) {
                NodePtr twin = copy(*child);
                if (child->Kind == cntVariableList) {
                    for (const auto &occurrence : child->Children) {
                        if (matches(*occurrence)) {
                            NodePtr part = copy(*occurrence);
                            part->Parent = twin.get();
                            part->Index = int(twin->Children.size());
                            twin->Children.push_back(std::move(part));
                        }
                    }
                    found.push_back(std::move(twin));
                    continue;
                }
                found.push_back(std::move(twin));
            }
            walk(*child);
        }
    };
    walk(*FRoot);
    InsertChildren(*FFilterNode, 0, std::move(found));
    Changed(*FFilterNode);
    // Expanded before it is shown; the root is hidden, so the view shows only the results.
    SetExpanded(FFilterNode, true);
    SetHidden(*FFilterNode, false);
    SetHidden(*FRoot, true);
}

// ---------------------------------------------------------------- texts

QString TCodeExplorerModel::NodeText(const TCodeExplorerNode &node) const
{
    const TCodeNodeItem &item = node.Item;
    switch (node.Kind) {
    case cntRoot: return FShownName;
    case cntRootFilter: return QStringLiteral("Search results in ") + FShownName;
    case cntIncludedFiles: return QStringLiteral("Dependencies");
    case cntIncludeFile: return item.Text;
    case cntFunctions: return QStringLiteral("Functions");
    case cntFunction: {
        if (!FShowFunctionParams)
            return item.Text;
        // With parameters shown, a by-reference function foo with parameters a and by-reference b
        // reads "&foo($a, &$b)".
        QStringList params;
        for (const TCodeNodeParam &param : item.Params)
            params << (param.ByRef ? QStringLiteral("&$") : QStringLiteral("$")) + param.Name;
        return (item.ByRef ? QStringLiteral("&") : QString()) + item.Text + QLatin1Char('(')
               + params.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    case cntConsts: return QStringLiteral("Consts");
    case cntConst: return item.Text;
    case cntVariables: return QStringLiteral("Variables");
    case cntVariableList:
    case cntVariable: return QLatin1Char('$') + item.Text;
    case cntClasses: return QStringLiteral("Classes");
    case cntClass:
    case cntInterface: return item.Text;
    case cntClassContructor: return QStringLiteral("Class constructor");
    case cntClassDestructor: return QStringLiteral("Class destructor");
    case cntClassExtends: return QStringLiteral("Extends: ") + item.Text;
    case cntClassImplements: return QStringLiteral("Implements");
    case cntClassImplement:
    case cntInterfaceExtend: return item.Text;
    case cntInterfaces: return QStringLiteral("Interfaces");
    case cntInterfaceExtends: return QStringLiteral("Extends");
    case cntNone: break;
    }
    return {};
}

QString TCodeExplorerModel::StaticText(const TCodeExplorerNode &node) const
{
    if (node.Kind == cntIncludeFile)
        return node.Item.IsExpression ? QStringLiteral("(dynamic)") : QString();
    // The count includes hidden children. A variable list shows its count only when it has
    // occurrences.
    const bool counted = node.Kind == cntRootFilter || IsType(node.Kind, kSectionTypes)
                         || (node.Kind == cntVariableList && !node.Children.empty());
    return counted ? QStringLiteral("(%1)").arg(node.Children.size()) : QString();
}

QString TCodeExplorerModel::NodeHint(const TCodeExplorerNode &node) const
{
    const TCodeNodeItem &item = node.Item;
    // Sections and name-only nodes have no copied item and get no tooltip.
    if (!item.Valid)
        return {};
    QString hint;
    switch (item.Kind) {
    case cikInclude:
        // IncludeKind is clamped, so any value above 3 reads entry 3; ClassModifier is clamped to
        // 2 the same way.
        hint = (item.IsExpression ? QStringLiteral("dynamic ") : QString())
               + QLatin1String(IncludeKindNames[std::min<int>(item.IncludeKind, 3)]) + QLatin1Char(' ') + item.Text;
        break;
    case cikFunction: {
        QStringList params;
        for (const TCodeNodeParam &param : item.Params)
            params << (param.ByRef ? QStringLiteral("&$") : QStringLiteral("$")) + param.Name
                          + (param.HasDefault ? QStringLiteral(" = ") + param.Default : QString());
        // A plain function reads "function foo($a, &$b = 2)"; a member gets its modifier words in
        // front.
        hint = (item.Member ? ModifierWords(item.Modifiers) : QString())
               + (item.ByRef ? QStringLiteral("function &") : QStringLiteral("function ")) + item.Text
               + QLatin1Char('(') + params.join(QStringLiteral(", ")) + QLatin1Char(')');
        break;
    }
    case cikConstant:
        hint = (item.Member ? ModifierWords(item.Modifiers) : QString()) + QStringLiteral("const ") + item.Text;
        break;
    case cikVariable:
        hint = item.Member ? ModifierWords(item.Modifiers) + QLatin1Char('$') + item.Text
                           : QStringLiteral("variable $") + item.Text;
        break;
    case cikClass:
        hint = QLatin1String(ClassModifierNames[std::min<int>(item.ClassModifier, 2)]);
        if (!hint.isEmpty())
            hint += QLatin1Char(' ');
        hint += QStringLiteral("class ") + item.Text;
        if (!item.ParentName.isEmpty())
            hint += QStringLiteral(" extends ") + item.ParentName;
        if (!item.Extends.isEmpty())
            hint += QStringLiteral("\nimplements ") + item.Extends.join(QStringLiteral(", "));
        break;
    case cikInterface:
        hint = QStringLiteral("interface ") + item.Text;
        if (!item.Extends.isEmpty())
            hint += QStringLiteral("\nextends ") + item.Extends.join(QStringLiteral(", "));
        break;
    default:
        return {};
    }
    // The file name, line and column are added to every hint, and tabs become spaces.
    hint += QStringLiteral("\n\n*** Declared in %1 at [%2:%3]").arg(FFileName).arg(item.Line).arg(item.Column);
    if (!item.DocComment.isEmpty())
        hint += QStringLiteral("\n\n*** Description \n") + item.DocComment;
    hint.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return hint;
}

int TCodeExplorerModel::ImageIndex(const TCodeExplorerNode &node) const
{
    switch (node.Kind) {
    case cntRoot: return 0;
    case cntRootFilter: return 15;
    case cntIncludeFile: {
        static const int byKind[4] = {13, 14, 11, 12};
        return byKind[std::min<int>(node.Item.IncludeKind, 3)];
    }
    case cntFunction: return 6;
    case cntConst: return 8;
    case cntVariableList:
    case cntVariable: return 7;
    case cntClass: return 5;
    case cntClassContructor:
    case cntClassDestructor: return 4;
    case cntClassExtends: return 21;
    case cntClassImplements:
    case cntInterface:
    case cntInterfaceExtends: return 20;
    case cntClassImplement: return 22;
    case cntIncludedFiles:
    case cntFunctions:
    case cntConsts:
    case cntVariables:
    case cntClasses:
    case cntInterfaces:
    // Section icons follow Expanded, which is why SetExpanded announces ImageIndexRole.
    case cntInterfaceExtend: return node.Expanded ? 3 : 2;
    case cntNone: break;
    }
    return -1;
}

// ---------------------------------------------------------------- go to

std::optional<TCodeEditorJump> TCodeExplorerModel::JumpOf(const TCodeExplorerNode &node) const
{
    const TCodeNodeItem &item = node.Item;
    switch (node.Kind) {
    case cntIncludeFile:
        if (!item.Valid)
            return std::nullopt;
        // A fixed name is selected with its quotes; a computed one by word.
        return item.IsExpression ? TCodeEditorJump{item.Line, item.Column, 0, true}
                                 : TCodeEditorJump{item.Line, item.Column, int(item.Text.size()) + 2, false};
    case cntFunction:
    case cntConst:
    case cntVariableList:
    case cntVariable:
    case cntClass:
    case cntClassContructor:
    case cntClassDestructor:
    case cntInterface:
        if (!item.Valid)
            return std::nullopt;
        // The selection covers the name's length from its declared position.
        return TCodeEditorJump{item.Line, item.Column, int(item.Text.size()), false};
    default:
        return std::nullopt;
    }
}

bool TCodeExplorerModel::GotoNode(const TCodeExplorerNode &node,
                                  const std::function<void(const TCodeEditorJump &)> &moveEditor)
{
    if (const std::optional<TCodeEditorJump> jump = JumpOf(node)) {
        if (moveEditor)
            moveEditor(*jump);
        return true;
    }
    // Name-only nodes resolve through a manager search: a parent name among classes, implemented
    // or extended names among interfaces. Without a manager, a GotoFile receiver or any hit, false
    // is returned.
    TCodeItemKindSet kinds = 0;
    if (node.Kind == cntClassExtends)
        kinds = ckClasses;
    else if (node.Kind == cntClassImplement || node.Kind == cntInterfaceExtend)
        kinds = ckInterfaces;
    if (!kinds || !FManager || !isSignalConnected(QMetaMethod::fromSignal(&TCodeExplorerModel::GotoFile)))
        return false;
    TCodeSearchRecArray hits;
    FManager->Search(kinds, hits, node.Item.Text);
    if (hits.isEmpty())
        return false;
    // The receiver may show a dialog, during which this tree may change:
    // nothing of the node is read afterwards.
    emit GotoFile(hits);
    return true;
}

// ---------------------------------------------------------------- QAbstractItemModel

QModelIndex TCodeExplorerModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    // An invalid parent means the invisible top.
    const TCodeExplorerNode *owner = parent.isValid() ? NodeOf(parent) : FTop.get();
    if (!owner)
        return {};
    // Row n is the n-th shown child; when no child is hidden, it is the n-th child directly.
    if (owner->HiddenChildren == 0) {
        if (row >= int(owner->Children.size()))
            return {};
        return createIndex(row, 0, owner->Children[size_t(row)].get());
    }
    int shown = 0;
    for (const auto &child : owner->Children) {
        if (child->Hidden)
            continue;
        if (shown++ == row)
            return createIndex(row, 0, child.get());
    }
    return {};
}

QModelIndex TCodeExplorerModel::parent(const QModelIndex &child) const
{
    const TCodeExplorerNode *node = NodeOf(child);
    // Children of the top have an invalid parent, matching how index reaches them.
    if (!node || !node->Parent || node->Parent == FTop.get())
        return {};
    return createIndex(VisibleRow(node->Parent), 0, node->Parent);
}

int TCodeExplorerModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const TCodeExplorerNode *owner = parent.isValid() ? NodeOf(parent) : FTop.get();
    // Hidden children are subtracted, so a node whose children are all hidden has no rows and no
    // expander.
    return owner ? int(owner->Children.size()) - owner->HiddenChildren : 0;
}

int TCodeExplorerModel::columnCount(const QModelIndex &) const { return 1; }

bool TCodeExplorerModel::hasChildren(const QModelIndex &parent) const { return rowCount(parent) > 0; }

QVariant TCodeExplorerModel::data(const QModelIndex &index, int role) const
{
    const TCodeExplorerNode *node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole: return NodeText(*node);
    case Qt::ToolTipRole: {
        const QString hint = NodeHint(*node);
        // An empty hint becomes an invalid variant, so no tooltip appears.
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    case KindRole: return int(node->Kind);
    case StaticTextRole: return StaticText(*node);
    case ImageIndexRole: return ImageIndex(*node);
    default: return {};
    }
}

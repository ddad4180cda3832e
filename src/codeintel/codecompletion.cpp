/*
 * Drives code completion for one attached editor at a time. Editor hooks either open completion at
 * once or arm a single-shot timer; when it fires, TimerStep opens completion if the caret has
 * moved exactly one column. OpenCompletion reads the highlighter types at the caret. The CSS and
 * markup providers fill and show their lists at once, while PHP asks the manager for an
 * asynchronous caret parse whose answer arrives in ShowPhpCompletion. BuildPhpList then locks the
 * manager's file records and takes over the caret scope's container. It fills Php from these and
 * the built-in catalogue, resolving "->" and "::" chains recursively, and the items stay locked
 * until the list closes.
 */
#include "codeintel/codecompletion.h"

#include "lexer/webLexHighlighter.h"
#include "lexer/webLexMatch.h"

#include <QTimer>

#include <algorithm>

using namespace kx::lexer;

namespace {

// Access masks for lookups: PublicOrVar from outside a class, AnyAccess for "$this" chains.
constexpr TCodeItemModifiers PublicOrVar = cimPublic | cimVar;
constexpr TCodeItemModifiers AnyAccess = cimPublic | cimProtected | cimPrivate | cimVar;

// Upper-cases ASCII only: just a–z change, so "my_Class1" becomes "MY_CLASS1", and bytes above
// ASCII stay as they are.
std::string Upper(std::string_view name)
{
    std::string s(name);
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

// Uses the same ASCII folding as Upper, with a length check first, so names of different sizes
// never compare equal.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// A view with no copy; it is valid only while bytes lives unchanged.
std::string_view View(const QByteArray &bytes) { return {bytes.constData(), size_t(bytes.size())}; }

// Every item of a list: its entries and the items chained behind each.
template<class Fn>
void ForEachItem(const TCodeItemSortedList &list, Fn fn)
{
    for (const TCodeItem *head : list)
        for (const TCodeItem *item = head; item; item = item->Next)
            fn(item);
}

} // namespace

TCodeCompletion::TCodeCompletion(TWebLexCodeManager &manager, QObject *parent)
    : QObject(parent), Hints(manager), FManager(manager), FManagerAlive(&manager)
{
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TCodeCompletion::TimerStep);
    // Closing the PHP list gives the locked items back to the manager.
    Php.OnClose = [this](TCodeInsight *) { FManager.ReleaseCompletionItems(); };
    // Paired with SetCompletion(nullptr) in the destructor.
    FManager.SetCompletion(this);
}

TCodeCompletion::~TCodeCompletion()
{
    // Unhooked first, so the editor never calls into this destroyed object.
    if (FEditor)
        FEditor->SetHooks(nullptr);
    if (!FManagerAlive)
        return;   // the manager took back what the list held when it went
    FManager.ReleaseCompletionItems();
    FManager.SetCompletion(nullptr);
}

// ---------------------------------------------------------------- link

bool TCodeCompletion::IsPopupVisible() const { return FPopup && FPopup->Visible(); }

void TCodeCompletion::ClosePopup()
{
    if (IsPopupVisible())
        FPopup->CloseList();   // raises the provider's close event
}

void TCodeCompletion::DisarmAutoTrigger()
{
    FArmed = false;
    FTimer->stop();
}

void TCodeCompletion::SetOptions(TCodeCompletionOptions options)
{
    // All four providers get the same options; the PHP list and the auto-trigger read them from
    // Php.
    Html.Options = Css.Options = Php.Options = Hints.Options = options;
}

void TCodeCompletion::AttachEditor(TCodeEditor *editor)
{
    // Only one editor is hooked at a time; the previous one is unhooked before the new one is
    // hooked.
    if (FEditor == editor)
        return;
    if (FEditor)
        FEditor->SetHooks(nullptr);
    FEditor = editor;
    if (FEditor)
        FEditor->SetHooks(this);
}

void TCodeCompletion::DetachEditor(TCodeEditor *editor)
{
    // A detach for any editor other than the attached one does nothing, so a stale editor cannot
    // close the current pop-up.
    if (FEditor != editor)
        return;
    ClosePopup();
    if (FHintView)
        FHintView->CancelHint();
    DisarmAutoTrigger();
    if (FEditor)
        FEditor->SetHooks(nullptr);
    FEditor = nullptr;
}

void TCodeCompletion::ItemsReleased()
{
    // The list, the locked records and the caret scope's container are cleared together, since the
    // list's items were taken from them.
    Php.Clear();
    FLocked.clear();
    FManager.DisposeContainer(std::move(FScopeContainer));
}

void TCodeCompletion::UpdateParamHint()
{
    TCodeEditor *editor = FManager.ActiveEditor();
    if (!editor || !FHintView)
        return;
    if (FHintView->Visible())
        FHintView->CancelHint();
    TCodeParamHint hint;
    if (Hints.Request(editor, hint)) {
        // A list placed above the caret sends the hint below it, so the two do not overlap.
        if (FPopup && FPopup->PlacedAbove())
            hint.BelowCaret = true;
        FHintView->ShowHint(editor, hint);
    }
}

// ---------------------------------------------------------------- hooks

void TCodeCompletion::Arm()
{
    FTimer->stop();
    FArmed = true;
    FArmedCaret = FEditor ? FEditor->Caret() : TCodePosition();
    if (Php.Options & CompletionOptionBit(ccoAutoTrigger)) {
        FTimer->setInterval(FManager.CompletionAutoTimer());
        FTimer->start();
    }
}

bool TCodeCompletion::KeyDown(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // Any key pressed with Ctrl refreshes the parameter hint.
    if (modifiers & Qt::ControlModifier)
        UpdateParamHint();
    if (!IsPopupVisible() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        // Only a single letter or underscore arms; digits, punctuation and keys with no text
        // disarm. Ctrl or Alt combinations leave the timer as it is.
        const bool word = text.size() == 1 && (text[0].isLetter() || text[0] == u'_');
        if (word)
            Arm();
        else
            DisarmAutoTrigger();
    }
    // Only these four modifiers count, so other flags such as keypad do not stop the shortcut from
    // matching.
    const Qt::KeyboardModifiers relevant =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (FPopup && FEditor && QKeyCombination(relevant, Qt::Key(key)) == FPopup->ShortCut()
        && !FEditor->ReadOnly() && !IsPopupVisible()) {
        // The key is taken here, so the character it would type never comes.
        FSwallow = true;
        FAutoTriggered = false;
        OpenCompletion(FEditor, CompletionTriggerShortcut, true);
        FSwallow = false;
        return true;
    }
    return false;
}

void TCodeCompletion::CharTyped(QChar ch)
{
    if (IsPopupVisible() || !FEditor)
        return;
    // These are the characters that may open a list at once: "<", "/", "&", ":", "$", ">" and
    // space. OpenCompletion decides whether a list follows.
    static const QString triggers = QStringLiteral("</&:$> ");
    if (ch.isNull() || !triggers.contains(ch))
        return;
    FAutoTriggered = false;
    if (OpenCompletion(FEditor, ch.unicode(), false))
        FSwallow = false;
}

void TCodeCompletion::FocusLost()
{
    // The pop-up never takes the focus: the editor losing it is the pop-up
    // losing it too.
    ClosePopup();
    if (FHintView)
        FHintView->CancelHint();
}

void TCodeCompletion::TimerStep()
{
    TCodeEditor *editor = FEditor;
    // Ignored unless still armed, attached, active in the manager and focused, with no list open.
    if (!FArmed || !editor || FManager.ActiveEditor() != editor || IsPopupVisible() || !editor->HasFocus())
        return;
    const TCodePosition caret = editor->Caret();
    if (caret.Line != FArmedCaret.Line || caret.Column != FArmedCaret.Column + 1)
        return;
    OpenCompletion(editor, CompletionTriggerTimer, false);
}

bool TCodeCompletion::OpenCompletion(TCodeEditor *editor, int trigger, bool isExplicit)
{
    // Any pending auto-trigger and PHP request are cancelled first, so only the newest request
    // leads to a list.
    DisarmAutoTrigger();
    FManager.CancelPhpCompletion();
    // Only a timer trigger counts as automatic; ShowPhpCompletion then drops an empty PHP list
    // instead of showing it.
    FAutoTriggered = trigger == CompletionTriggerTimer;
    const TWebLexBase *like = editor ? editor->WebHighlighter() : nullptr;
    TWebLexLineSource *lines = editor ? editor->WebLines() : nullptr;
    if (!like || !lines || !like->Engine())
        return false;
    // The highlighter types are read with a copy kept in FTypesLexer, not with the editor's own
    // highlighter.
    KeepWebLexCopy(FTypesLexer, *like);
    const TCodePosition caret = editor->Caret();
    const TWebLexHighlighterTypes types = GetHighlighterTypesAtPoint(*FTypesLexer, *lines, {caret.Column, caret.Line});

    // For PHP, true is returned as soon as the request is made; the list comes later through
    // ShowPhpCompletion.
    if (types & whtPhpTypes) {
        if (!Php.Prepare(editor, trigger))
            return false;
        FRequestLine = caret.Line;
        FManager.ReleaseCompletionItems();
        // The edits so far go into the caret parse rather than a parse of their own.
        FManager.EditorChanged(editor);
        FManager.FileChangeTimerStep();
        FManager.RequestPhpCompletion(caret);
        return true;
    }
    TCodeInsight *provider = nullptr;
    // CSS is tested before markup, so a caret with both types gets the CSS list.
    if (types & HighlighterTypeBit(whtCss))
        provider = &Css;
    else if (types & HighlighterTypeBit(whtMarkup))
        provider = &Html;
    if (!provider)
        return false;
    const bool agreed = provider->Prepare(editor, trigger);
    // An explicit request shows even an empty list; a typed trigger shows a list only when it has
    // matches.
    if (agreed && (isExplicit || provider->FilteredCount() > 0) && FPopup)
        FPopup->ShowList(*provider);
    return agreed;
}

// ---------------------------------------------------------------- the PHP list

void TCodeCompletion::ShowPhpCompletion(TCodeCompletionScope &scope, const TCodeFileContainer &)
{
    TCodeEditor *editor = Php.Editor();
    // A reply is dropped if the caret has left the line of the request.
    if (!editor || editor->Caret().Line != FRequestLine)
        return;
    BuildPhpList(scope);
    // An automatic request with no matches releases the items instead of showing an empty list.
    // Without a pop-up, items are kept only when the list holds some.
    if (FAutoTriggered && Php.FilteredCount() == 0)
        FManager.ReleaseCompletionItems();
    else if (FPopup)
        FPopup->ShowList(Php);
    else if (Php.Count() == 0)
        FManager.ReleaseCompletionItems();
    FAutoTriggered = false;
    DisarmAutoTrigger();
}

void TCodeCompletion::BuildPhpList(TCodeCompletionScope &scope)
{
    FManager.LoadBuiltInCatalogue();
    const TCodeCompletionContext context = Php.GetCompletionContext();
    Php.CompletionMode = context.Chain.isEmpty() ? cmPhp : cmPhpMember;

    // Every per-build cache is reset, FUsableKnown included, so Usable rebuilds its set from the
    // records locked next.
    FDuplicates.clear();
    FVisited.clear();
    FUsableClasses.clear();
    FUsableKnown = false;
    Php.Clear();
    FLocked = FManager.LockCompletionItems();
    const TCodeBuiltInContainer &builtIn = FManager.BuiltIn();
    int sum = builtIn.Count;
    for (const TCodeFileContainer *file : FLocked)
        sum += file->Count;
    // Capacity is the catalogue plus all locked records, at least 80000: 50000 + 40000 gives
    // 90000, while 30000 + 20000 gives 80000.
    Php.SetCapacity(std::max(80000, sum));
    // The caret parse's locals stay with the list (the parser reuses its scope).
    FManager.DisposeContainer(std::move(FScopeContainer));
    FScopeContainer = std::move(scope.Container);
    // The scope gets a fresh empty container from the item manager for the parser's next use.
    scope.Container = std::make_unique<TCodeContainer>(FManager.ItemManager());

    FChain = context.Chain;
    // The access symbol picks the branch below: "->" resolves the chain through variable types,
    // and "::" lists a class's static side.
    const bool arrow = context.AccessSymbol == u"->";
    const bool doubleColon = context.AccessSymbol == u"::";
    const bool chain = !FChain.isEmpty();
    const bool constants = Php.Options & CompletionOptionBit(ccoPhpUseBuildinConstants);
    const QByteArray firstName = chain ? FChain.first().toUtf8() : QByteArray();
    FAdded = 0;

    switch (scope.ScopeType) {
    case ccstGlobalScope:
        // For a global "->", the first name is looked up among every locked record's variables. If
        // nothing was added, every usable class's public members are offered.
        if (chain && arrow) {
            for (const TCodeFileContainer *file : FLocked)
                ResolveChain(0, file->Variables, PublicOrVar, PublicOrVar);
            if (FAdded == 0)
                AddEveryClassMembers(PublicOrVar);
        } else if (chain && doubleColon) {
            AddScopeMembers(View(firstName), scope.ClassScope);
        } else if (!chain) {
            for (const TCodeFileContainer *file : FLocked)
                AddContainer(*file, true, true);
            AddVariables(builtIn.LegacyVariables);
            AddContainer(builtIn, true, constants);
        }
        break;
    case ccstLocalScope:
        if (chain && arrow) {
            // A "$this->" chain starts in the locals with every access level; the fallback keeps
            // private members only for a one-name chain.
            if (FChain.first() == u"this") {
                ResolveChain(0, FScopeContainer->Locals, AnyAccess, AnyAccess);
                if (FAdded == 0)
                    AddEveryClassMembers(FChain.size() == 1 ? AnyAccess : TCodeItemModifiers(cimPublic | cimProtected | cimVar));
            } else {
                // Parameters carry their declared class; other variables may too.
                if (!ResolveChain(0, FScopeContainer->Locals, PublicOrVar, PublicOrVar) || FAdded == 0)
                    ResolveChain(0, FScopeContainer->Variables, PublicOrVar, PublicOrVar);
                if (FAdded == 0)
                    AddEveryClassMembers(PublicOrVar);
            }
        } else if (chain && doubleColon) {
            AddScopeMembers(View(firstName), scope.ClassScope);
        } else if (!chain) {
            // In a local scope the locked records add no variables, only their functions,
            // constants and classes; the scope container supplies the locals.
            AddContainer(*FScopeContainer, true, true);
            for (const TCodeFileContainer *file : FLocked)
                AddContainer(*file, false, true);
            AddContainer(builtIn, true, constants);
        }
        break;
    case ccstGlobalVar:
        for (const TCodeFileContainer *file : FLocked)
            AddVariables(file->Variables);
        AddVariables(builtIn.LegacyVariables);
        AddVariables(builtIn.Variables);
        break;
    case ccstNewInstance:
        for (const TCodeFileContainer *file : FLocked)
            ForEachItem(file->Classes, [this](const TCodeItem *c) {
                const auto *members = static_cast<const TCodeClassContainer *>(c->Members);
                if (!members || (members->ClassModifier != 1 && members->ClassKind == cckClass))
                    Php.Add(c);
            });
        AddAll(builtIn.Classes);
        for (const TCodeFileContainer *file : FLocked)
            AddVariables(file->Variables);
        AddVariables(builtIn.Variables);
        break;
    case ccstClass:
        // These scopes add no items; the pop-up only gets a header such as "A extends B implements
        // C, D".
        if (const TCodeClassContainer *c = scope.ClassScope; c && c->OwnerItem) {
            QString text = QString::fromUtf8(c->OwnerItem->Name, c->OwnerItem->NameLen);
            if (!c->ParentName.isEmpty())
                text += QStringLiteral(" extends ") + QString::fromUtf8(c->ParentName);
            if (!c->Extends.isEmpty()) {
                QStringList names;
                for (const QByteArray &n : c->Extends)
                    names.append(QString::fromUtf8(n));
                text += QStringLiteral(" implements ") + names.join(QLatin1String(", "));
            }
            if (FPopup)
                FPopup->SetDescription(text);
        }
        break;
    case ccstInterface:
        if (const TCodeInterfaceContainer *c = scope.InterfaceScope; c && c->OwnerItem) {
            QString text = QString::fromUtf8(c->OwnerItem->Name, c->OwnerItem->NameLen);
            if (!c->Extends.isEmpty()) {
                QStringList names;
                for (const QByteArray &n : c->Extends)
                    names.append(QString::fromUtf8(n));
                text += QStringLiteral(" extends ") + names.join(QLatin1String(", "));
            }
            if (FPopup)
                FPopup->SetDescription(text);
        }
        break;
    case ccstClassExtends: {
        const TCodeItem *self = scope.ClassScope ? scope.ClassScope->OwnerItem : nullptr;
        for (const TCodeFileContainer *file : FLocked)
            ForEachItem(file->Classes, [&](const TCodeItem *c) {
                const auto *members = static_cast<const TCodeClassContainer *>(c->Members);
                // Skips classes with ClassModifier 2, kinds other than class, and the class being
                // declared, matched by name without case.
                if (members && (members->ClassModifier == 2 || members->ClassKind != cckClass))
                    return;
                if (self && EqualNoCase(c->NameView(), self->NameView()))
                    return;
                Php.Add(c);
            });
        AddAll(builtIn.Classes);
        break;
    }
    // Only interfaces from locked records are offered; the catalogue adds none here.
    case ccstClassImplements:
        for (const TCodeFileContainer *file : FLocked)
            AddAll(file->Interfaces);
        break;
    case ccstInterfaceExtends: {
        const TCodeItem *self = scope.InterfaceScope ? scope.InterfaceScope->OwnerItem : nullptr;
        for (const TCodeFileContainer *file : FLocked)
            ForEachItem(file->Interfaces, [&](const TCodeItem *i) {
                if (!self || !EqualNoCase(i->NameView(), self->NameView()))
                    Php.Add(i);
            });
        break;
    }
    case ccstNone:
    case ccstNoCompletion:
        break;
    }

    const TCodeCompletionScopeType type = scope.ScopeType;
    // Keywords are added only when there is no chain, and only in these five scope types.
    if ((type == ccstNone || type == ccstGlobalScope || type == ccstLocalScope || type == ccstClass
         || type == ccstInterface)
        && !chain && (Php.Options & CompletionOptionBit(ccoPhpUseKeywords)))
        AddAll(builtIn.Keywords);

    // Sorting comes before Filter, which then narrows the list to the prefix.
    if (Php.Options & CompletionOptionBit(ccoPhpSortItems))
        Php.SortItems();
    Php.Filter(context.Prefix);
}

void TCodeCompletion::AddVariable(const TCodeItem *item)
{
    if (Php.Options & CompletionOptionBit(ccoPhpRemoveDuplicatedVariables)) {
        // With ccoPhpRemoveDuplicatedVariables each name is added once, so $x declared in two
        // files shows once.
        if (!FDuplicates.insert(item->NameView()).second)
            return;
    }
    Php.Add(item);
    ++FAdded;
}

void TCodeCompletion::AddVariables(const TCodeItemSortedList &list)
{
    ForEachItem(list, [this](const TCodeItem *item) { AddVariable(item); });
}

void TCodeCompletion::AddAll(const TCodeItemSortedList &list)
{
    ForEachItem(list, [this](const TCodeItem *item) {
        Php.Add(item);
        ++FAdded;
    });
}

void TCodeCompletion::AddContainer(const TCodeContainer &c, bool variables, bool constants)
{
    if (variables) {
        AddVariables(c.Locals);
        AddVariables(c.Variables);
    }
    AddAll(c.Functions);
    if (constants)
        AddAll(c.Constants);
    AddAll(c.Classes);
}

// The members "->" reaches: fields and methods. Constants and static
// fields are only reached with "::".
void TCodeCompletion::AddMembers(const TCodeContainer &members, TCodeItemModifiers mask)
{
    ForEachItem(members.Variables, [&](const TCodeItem *item) {
        // Methods pass on the mask alone, static ones included.
        if ((item->Modifiers & mask) && !(item->Modifiers & cimStatic)) {
            Php.Add(item);
            ++FAdded;
        }
    });
    ForEachItem(members.Functions, [&](const TCodeItem *item) {
        if (item->Modifiers & mask) {
            Php.Add(item);
            ++FAdded;
        }
    });
}

bool TCodeCompletion::Usable(const TCodeItem *classItem)
{
    // Built once per BuildPhpList, which resets FUsableKnown; after that each test is a set
    // lookup.
    if (!FUsableKnown) {
        // Only declarations of locked records and the catalogue stay while
        // the list is shown; the manager-wide list also holds others.
        for (const TCodeFileContainer *file : FLocked)
            ForEachItem(file->Classes, [this](const TCodeItem *c) { FUsableClasses.insert(c); });
        ForEachItem(FManager.BuiltIn().Classes, [this](const TCodeItem *c) { FUsableClasses.insert(c); });
        FUsableKnown = true;
    }
    return FUsableClasses.count(classItem) > 0;
}

std::vector<const TCodeItem *> TCodeCompletion::ClassesNamed(std::string_view name)
{
    std::vector<const TCodeItem *> found;
    const TCodeItemSortedList &classes = FManager.ItemManager().Classes();
    const TCodeFindResult first = classes.FindNameNoCase(name);
    if (!first.Found)
        return found;
    // Walks forward from the found index while the names still match, taking each declaration in
    // each chain that has members and is usable.
    for (int i = first.Index; i < classes.Count(); ++i) {
        const TCodeItem *entry = classes[i];
        if (!EqualNoCase(entry->NameView(), name))
            break;
        for (const TCodeItem *c = entry; c; c = c->Next)
            if (c->Members && Usable(c))
                found.push_back(c);
    }
    return found;
}

// mask: which of the list's items may be used; classMask: what the class
// of the item found shows (its own private members only to itself).
bool TCodeCompletion::ResolveChain(int position, const TCodeItemSortedList &list, TCodeItemModifiers mask,
                                   TCodeItemModifiers classMask)
{
    const QByteArray name = FChain[position].toUtf8();
    const TCodeFindResult found = list.FindName(View(name));
    if (!found.Found)
        return false;
    for (const TCodeItem *item = list[found.Index]; item; item = item->Next) {
        // Items without a type are skipped; items with no modifiers at all pass whatever the mask.
        if (!item->TypeRef || (item->Modifiers && !(item->Modifiers & mask)))
            continue;
        LookUpClass(position, item->TypeRef->NameView(), classMask);
    }
    // True whenever the name is found, even if no class added anything.
    return true;
}

// A class's members at the chain's last position, or its fields leading on;
// traits it uses count as its own, a parent's private members do not.
void TCodeCompletion::LookUpClass(int position, std::string_view name, TCodeItemModifiers mask)
{
    const std::string upper = Upper(ClassNameOfType(name));
    // FVisited keys join position and name, such as "1:FOO". A class reached again at the same
    // position, through a parent, a trait or a second declaration, is walked only once, which also
    // ends cycles.
    if (upper.empty() || !FVisited.insert(std::to_string(position) + ':' + upper).second)
        return;
    const bool last = position == FChain.size() - 1;
    for (const TCodeItem *c : ClassesNamed(upper)) {
        const auto *members = static_cast<const TCodeClassContainer *>(c->Members);
        // At the last name the class's members are added; before it, the class's fields are
        // searched for the next name, and those fields must be public.
        if (last)
            AddMembers(*members, mask);
        else
            ResolveChain(position + 1, members->Variables, mask, PublicOrVar);
        for (const QByteArray &trait : members->Uses)
            LookUpClass(position, View(trait), mask);
        LookUpClass(position, View(members->ParentName), TCodeItemModifiers(mask & ~cimPrivate));
    }
}

// After "Name::": static fields and methods and the constants. "self::",
// "static::" and "parent::" name the class around the caret or its parent,
// seen from inside: protected members too, private ones of the class
// itself, and every method (a parent's constructor is called this way).
void TCodeCompletion::AddScopeMembers(std::string_view name, const TCodeClassContainer *enclosing)
{
    if (EqualNoCase(name, "self") || EqualNoCase(name, "static")) {
        if (enclosing && enclosing->OwnerItem)
            AddStaticMembers(enclosing->OwnerItem->NameView(), AnyAccess, true);
        return;
    }
    if (EqualNoCase(name, "parent")) {
        if (enclosing)
            AddStaticMembers(View(enclosing->ParentName), TCodeItemModifiers(cimPublic | cimProtected | cimVar), true);
        return;
    }
    AddStaticMembers(name, PublicOrVar, false);
}

void TCodeCompletion::AddStaticMembers(std::string_view name, TCodeItemModifiers mask, bool anyMethod)
{
    const std::string upper = Upper(ClassNameOfType(name));
    // Keyed by name alone, so each class is walked at most once per build across all "::" lookups.
    if (upper.empty() || !FVisited.insert(upper).second)
        return;
    auto add = [this](const TCodeItem *item) {
        Php.Add(item);
        ++FAdded;
    };
    for (const TCodeItem *c : ClassesNamed(upper)) {
        const auto *members = static_cast<const TCodeClassContainer *>(c->Members);
        ForEachItem(members->Variables, [&](const TCodeItem *item) {
            if ((item->Modifiers & mask) && (item->Modifiers & cimStatic))
                add(item);
        });
        ForEachItem(members->Functions, [&](const TCodeItem *item) {
            if ((item->Modifiers & mask) && (anyMethod || (item->Modifiers & cimStatic)))
                add(item);
        });
        ForEachItem(members->Constants, [&](const TCodeItem *item) {
            if (item->Modifiers & mask)
                add(item);
        });
        for (const QByteArray &trait : members->Uses)
            AddStaticMembers(View(trait), mask, anyMethod);
        AddStaticMembers(View(members->ParentName), TCodeItemModifiers(mask & ~cimPrivate), anyMethod);
    }
}

void TCodeCompletion::AddEveryClassMembers(TCodeItemModifiers mask)
{
    // The fallback when a chain yields no class: the members of every usable class in the
    // manager-wide list, filtered by mask.
    for (const TCodeItem *entry : FManager.ItemManager().Classes())
        for (const TCodeItem *c = entry; c; c = c->Next)
            if (c->Members && Usable(c))
                AddMembers(*c->Members, mask);
}

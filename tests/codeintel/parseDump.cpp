/*
 * Turns parser output into text for the developer tools. Declarations prints a file's top-level
 * items in source order, with the members of each class and interface indented beneath them. Scope
 * prints a completion scope's type, its owning class or interface, and its locals and variables.
 * Each item line holds the kind, name and line:column, then whichever apply: modifiers, signature,
 * include kind, inheritance, variable type, and the first line of the doc comment.
 */
#include "parseDump.h"

#include "codeintel/codemodel.h"

#include <algorithm>
#include <vector>

namespace codeintel::dump {

// Any kind not listed prints "cik?".
const char *KindName(int kind)
{
    switch (kind) {
    case cikFunction: return "cikFunction";
    case cikParameter: return "cikParameter";
    case cikDefaultValue: return "cikDefaultValue";
    case cikVariable: return "cikVariable";
    case cikConstant: return "cikConstant";
    case cikInterface: return "cikInterface";
    case cikClass: return "cikClass";
    case cikInclude: return "cikInclude";
    case cikDocComment: return "cikDocComment";
    case cikTypeName: return "cikTypeName";
    case cikKeyword: return "cikKeyword";
    default: return "cik?";
    }
}

const char *ScopeTypeName(int type)
{
    static const char *const names[] = {"ccstNone", "ccstGlobalScope", "ccstLocalScope", "ccstGlobalVar",
                                        "ccstNewInstance", "ccstClass", "ccstInterface", "ccstClassExtends",
                                        "ccstClassImplements", "ccstInterfaceExtends", "ccstNoCompletion"};
    // Indexed by the numeric scope type, so entry n names value n; anything outside 0 to 10 prints
    // "ccst?".
    return type >= 0 && type <= 10 ? names[type] : "ccst?";
}

namespace {

// Every item of the lists, duplicates included, in source order.
std::vector<const TCodeItem *> InSourceOrder(std::initializer_list<const TCodeItemSortedList *> lists)
{
    // Each list holds the heads of chains linked by Next, and every item of every chain is
    // collected. stable_sort keeps the lists' order for items at the same line and column.
    std::vector<const TCodeItem *> items;
    for (const TCodeItemSortedList *list : lists)
        for (const TCodeItem *head : *list)
            for (const TCodeItem *item = head; item; item = item->Next)
                items.push_back(item);
    std::stable_sort(items.begin(), items.end(), [](const TCodeItem *a, const TCodeItem *b) {
        return a->Line != b->Line ? a->Line < b->Line : a->Column < b->Column;
    });
    return items;
}

std::string FirstLine(const TCodeItem *doc)
{
    std::string text(doc->NameView());
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

// Bits 0 to 6 are looked up in ModifierNames. For example, value 5 prints " [" + ModifierNames[0]
// + " " + ModifierNames[2] + "]"; a zero prints nothing.
void Modifiers(std::string &out, uint8_t modifiers)
{
    if (!modifiers)
        return;
    out += " [";
    bool first = true;
    for (int bit = 0; bit < 7; ++bit) {
        if (!(modifiers & (1 << bit)))
            continue;
        if (!first)
            out += ' ';
        out += ModifierNames[bit];
        first = false;
    }
    out += ']';
}

void Item(std::string &out, const TCodeItem *item, const char *indent)
{
    out += indent;
    out += KindName(item->Kind);
    out += ' ';
    if (item->Kind == cikFunction && item->ByRef)
        out += '&';
    out += item->NameView();
    out += ' ' + std::to_string(item->Line) + ':' + std::to_string(item->Column);
    Modifiers(out, item->Modifiers);
    if (item->Kind == cikFunction) {
        out += " (";
        // Parameters chain from FirstParam through Next. Each is printed as "&Type $name =
        // default", with every part after the first optional.
        for (const TCodeItem *p = item->FirstParam; p; p = p->Next) {
            if (p != item->FirstParam)
                out += ", ";
            if (p->ByRef)
                out += '&';
            if (p->DeclaredType) {
                out += p->DeclaredType->NameView();
                out += ' ';
            }
            out += '$';
            out += p->NameView();
            if (p->DefaultValue) {
                out += " = ";
                out += p->DefaultValue->NameView();
            }
        }
        out += ')';
        if (item->DeclaredType) {
            out += ": ";
            out += item->DeclaredType->NameView();
        }
    }
    if (item->Kind == cikInclude) {
        out += ' ';
        out += IncludeKindNames[item->IncludeKind];
        if (item->IsExpression)
            out += " expression";
    }
    if (item->Kind == cikClass || item->Kind == cikInterface) {
        const TCodeInterfaceContainer *members = item->Members;
        if (item->Kind == cikClass) {
            // A class item's Members are read as a TCodeClassContainer to reach its trait or enum
            // kind, its parent and its uses.
            const auto *cls = static_cast<const TCodeClassContainer *>(members);
            if (cls->ClassKind == cckTrait)
                out += " trait";
            else if (cls->ClassKind == cckEnum)
                out += " enum";
            // ClassModifier 0 prints nothing; any other value is looked up in ClassModifierNames.
            if (cls->ClassModifier)
                out += std::string(" [") + ClassModifierNames[cls->ClassModifier] + ']';
            if (!cls->ParentName.isEmpty())
                out += " extends " + cls->ParentName.toStdString();
        }
        if (!members->Extends.isEmpty()) {
            // For a class, Extends lists implemented interfaces; for an interface, it lists its
            // parent interfaces.
            out += item->Kind == cikClass ? " implements " : " extends ";
            for (qsizetype i = 0; i < members->Extends.size(); ++i)
                out += (i ? ", " : "") + members->Extends[i].toStdString();
        }
        if (item->Kind == cikClass) {
            const auto *cls = static_cast<const TCodeClassContainer *>(members);
            // The first use carries the " uses " prefix; later ones are joined with ", ".
            for (qsizetype i = 0; i < cls->Uses.size(); ++i)
                out += (i ? ", " : " uses ") + cls->Uses[i].toStdString();
        }
    }
    if (item->Kind == cikVariable && item->TypeRef) {
        out += " : ";
        out += item->TypeRef->NameView();
    }
    // Only the first line of the doc comment is printed, cut at the first '\r' or '\n'.
    if (item->DocComment)
        out += " // " + FirstLine(item->DocComment);
    out += '\n';
}

void Members(std::string &out, const TCodeItem *owner)
{
    const TCodeInterfaceContainer *members = owner->Members;
    for (const TCodeItem *m : InSourceOrder({&members->Constants, &members->Variables, &members->Functions,
                                             &members->Classes, &members->Interfaces})) {
        Item(out, m, "  ");
        // The constructor and destructor marks go on their own line beneath the member they name.
        if (owner->Kind == cikClass) {
            const auto *cls = static_cast<const TCodeClassContainer *>(members);
            if (m == cls->Constructor)
                out += "    constructor\n";
            if (m == cls->Destructor)
                out += "    destructor\n";
        }
    }
}

} // namespace

std::string Declarations(const std::string &path, const TCodeFileContainer &file)
{
    std::string out = "FILE " + path + '\n';
    // All top-level lists are merged into one source-ordered sequence before printing.
    for (const TCodeItem *item : InSourceOrder({&file.Functions, &file.Variables, &file.Constants, &file.Interfaces,
                                                &file.Classes, &file.Includes})) {
        Item(out, item, "");
        if (item->Kind == cikClass || item->Kind == cikInterface)
            Members(out, item);
    }
    return out;
}

std::string Scope(const TCodeCompletionScope &scope)
{
    std::string out = "SCOPE ";
    out += ScopeTypeName(scope.ScopeType);
    out += '\n';
    if (scope.ClassScope)
        out += "  class " + scope.ClassScope->OwnerName().toStdString() + '\n';
    if (scope.InterfaceScope)
        out += "  interface " + scope.InterfaceScope->OwnerName().toStdString() + '\n';
    const TCodeContainer &c = *scope.Container;
    // Prints nothing for an empty list; names follow the list's own order, not source order.
    auto names = [&out](const char *caption, const TCodeItemSortedList &list) {
        if (list.Count() == 0)
            return;
        out += "  ";
        out += caption;
        for (const TCodeItem *item : list) {
            out += ' ';
            out += item->NameView();
        }
        out += '\n';
    };
    names("locals", c.Locals);
    names("variables", c.Variables);
    return out;
}

} // namespace codeintel::dump

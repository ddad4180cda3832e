#pragma once

// Typed binding of the projects file "projects2.xml".
//
// Every value is the text of a child element. The binding classes are
// handles: copies refer to the same element, the element tree lives as long
// as any handle to it. Reading never changes the tree (a missing element
// reads as empty); writing creates the missing elements on the way, so a
// saved file holds the elements in the order they were first created.
// Elements and attributes the binding does not know survive a load and save.
//
// Not thread-safe: hand other threads a CloneProjects copy or plain values.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct TXMLNode;

// A (possibly not yet existing) element: an existing anchor element plus the
// names of the child elements below it.
class TXMLElementRef
{
public:
    TXMLElementRef() = default;

    bool IsNull() const { return !m_anchor; }
    // True when the element is present in the tree.
    bool Exists() const { return Find() != nullptr; }
    // Creates the element, and those above it, when missing.
    void Create() const { Ensure(); }

    // Same element of the same tree (interface identity).
    bool operator==(const TXMLElementRef &other) const;

protected:
    friend class IXMLProjectsType;
    TXMLElementRef(std::shared_ptr<TXMLNode> anchor, QStringList path = {});

    TXMLNode *Find() const;
    TXMLNode *Ensure() const;
    TXMLElementRef Child(const QString &name) const;

    QString Text(const QString &name) const;
    void SetText(const QString &name, const QString &value) const;
    // Empty, missing or unreadable values give no value.
    std::optional<bool> Bool(const QString &name) const;
    void SetBool(const QString &name, bool value) const;
    std::optional<int> Int(const QString &name) const;
    void SetInt(const QString &name, int value) const;

    int CountItems(const QString &itemName) const;
    TXMLElementRef ItemAt(const QString &itemName, int index) const;
    TXMLElementRef InsertItem(const QString &itemName, int index) const;
    void DeleteItem(const QString &itemName, int index) const;
    void ClearItems(const QString &itemName) const;
    int IndexOfItem(const QString &itemName, const TXMLElementRef &item) const;

    const std::shared_ptr<TXMLNode> &Anchor() const { return m_anchor; }

private:
    std::shared_ptr<TXMLNode> m_anchor;
    QStringList m_path;
};

// A collection of elements named ItemName below one element.
template <class TItem>
class TXMLCollection : public TXMLElementRef
{
public:
    TXMLCollection() = default;

    int Count() const { return CountItems(TItem::ElementName); }
    // 0-based, document order; out of range gives a null handle.
    TItem Item(int index) const { return TItem(ItemAt(TItem::ElementName, index)); }
    // A new empty element at the end.
    TItem Add() const { return TItem(InsertItem(TItem::ElementName, Count())); }
    TItem Insert(int index) const { return TItem(InsertItem(TItem::ElementName, index)); }
    void Delete(int index) const { DeleteItem(TItem::ElementName, index); }
    void Clear() const { ClearItems(TItem::ElementName); }
    // -1 when the item is not an element of this collection.
    int IndexOf(const TItem &item) const { return IndexOfItem(TItem::ElementName, item); }

protected:
    explicit TXMLCollection(const TXMLElementRef &ref) : TXMLElementRef(ref) {}
    explicit TXMLCollection(std::shared_ptr<TXMLNode> anchor) : TXMLElementRef(std::move(anchor)) {}
};

#define KX_XML_BINDING(Class, Base, Name)                       \
public:                                                         \
    static inline const QString ElementName = QStringLiteral(Name); \
    Class() = default;                                          \
    explicit Class(const TXMLElementRef &ref) : Base(ref) {}

class IXMLFilterItemType : public TXMLElementRef
{
    KX_XML_BINDING(IXMLFilterItemType, TXMLElementRef, "item")
    QString MatchPattern() const { return Text(QStringLiteral("matchPattern")); }
    std::optional<bool> RegExpr() const { return Bool(QStringLiteral("regExpr")); }
    std::optional<bool> IsForParser() const { return Bool(QStringLiteral("isForParser")); }
    std::optional<bool> IsForProject() const { return Bool(QStringLiteral("isForProject")); }
    void SetMatchPattern(const QString &v) const { SetText(QStringLiteral("matchPattern"), v); }
    void SetRegExpr(bool v) const { SetBool(QStringLiteral("regExpr"), v); }
    void SetIsForParser(bool v) const { SetBool(QStringLiteral("isForParser"), v); }
    void SetIsForProject(bool v) const { SetBool(QStringLiteral("isForProject"), v); }
};

// "includeItems" or "excludeItems".
class IXMLFilterItemsType : public TXMLCollection<IXMLFilterItemType>
{
public:
    IXMLFilterItemsType() = default;
    explicit IXMLFilterItemsType(const TXMLElementRef &ref) : TXMLCollection(ref) {}
};

// "files" or "directories".
class IXMLFilterType : public TXMLElementRef
{
public:
    IXMLFilterType() = default;
    explicit IXMLFilterType(const TXMLElementRef &ref) : TXMLElementRef(ref) {}
    IXMLFilterItemsType IncludeItems() const { return IXMLFilterItemsType(Child(QStringLiteral("includeItems"))); }
    IXMLFilterItemsType ExcludeItems() const { return IXMLFilterItemsType(Child(QStringLiteral("excludeItems"))); }
};

class IXMLFiltersType : public TXMLElementRef
{
public:
    IXMLFiltersType() = default;
    explicit IXMLFiltersType(const TXMLElementRef &ref) : TXMLElementRef(ref) {}
    IXMLFilterType Files() const { return IXMLFilterType(Child(QStringLiteral("files"))); }
    IXMLFilterType Directories() const { return IXMLFilterType(Child(QStringLiteral("directories"))); }
};

// Its "password" may hold a password in the clear: it is kept in the file
// as it is, and never read.
class IXMLFtpType : public TXMLElementRef
{
public:
    IXMLFtpType() = default;
    explicit IXMLFtpType(const TXMLElementRef &ref) : TXMLElementRef(ref) {}
    QString Title() const { return Text(QStringLiteral("title")); }
    QString Host() const { return Text(QStringLiteral("host")); }
    QString Username() const { return Text(QStringLiteral("username")); }
    std::optional<int> Port() const { return Int(QStringLiteral("port")); }
    std::optional<bool> Passive() const { return Bool(QStringLiteral("passive")); }
    void SetTitle(const QString &v) const { SetText(QStringLiteral("title"), v); }
    void SetHost(const QString &v) const { SetText(QStringLiteral("host"), v); }
    void SetUsername(const QString &v) const { SetText(QStringLiteral("username"), v); }
    void SetPort(int v) const { SetInt(QStringLiteral("port"), v); }
    void SetPassive(bool v) const { SetBool(QStringLiteral("passive"), v); }
};

class IXMLServerType : public TXMLElementRef
{
public:
    IXMLServerType() = default;
    explicit IXMLServerType(const TXMLElementRef &ref) : TXMLElementRef(ref) {}
    QString Localhost() const { return Text(QStringLiteral("localhost")); }
    QString Port() const { return Text(QStringLiteral("port")); }
    QString Localpath() const { return Text(QStringLiteral("localpath")); }
    QString Uselocalhost() const { return Text(QStringLiteral("uselocalhost")); }
    // Only "1" switches the local server on.
    bool UsesLocalhost() const { return Uselocalhost() == QLatin1String("1"); }
    void SetLocalhost(const QString &v) const { SetText(QStringLiteral("localhost"), v); }
    void SetPort(const QString &v) const { SetText(QStringLiteral("port"), v); }
    void SetLocalpath(const QString &v) const { SetText(QStringLiteral("localpath"), v); }
    void SetUselocalhost(const QString &v) const { SetText(QStringLiteral("uselocalhost"), v); }
};

class IXMLLibraryType : public TXMLElementRef
{
    KX_XML_BINDING(IXMLLibraryType, TXMLElementRef, "library")
    QString RootFolder() const { return Text(QStringLiteral("rootFolder")); }
    void SetRootFolder(const QString &v) const { SetText(QStringLiteral("rootFolder"), v); }
};

class IXMLLibrariesType : public TXMLCollection<IXMLLibraryType>
{
public:
    IXMLLibrariesType() = default;
    explicit IXMLLibrariesType(const TXMLElementRef &ref) : TXMLCollection(ref) {}
};

class IXMLBreakpointType : public TXMLElementRef
{
    KX_XML_BINDING(IXMLBreakpointType, TXMLElementRef, "breakpoint")
    std::optional<bool> Enabled() const { return Bool(QStringLiteral("enabled")); }
    QString Filename() const { return Text(QStringLiteral("filename")); }
    std::optional<int> Lineno() const { return Int(QStringLiteral("lineno")); }
    void SetEnabled(bool v) const { SetBool(QStringLiteral("enabled"), v); }
    void SetFilename(const QString &v) const { SetText(QStringLiteral("filename"), v); }
    void SetLineno(int v) const { SetInt(QStringLiteral("lineno"), v); }
};

class IXMLBreakpointsType : public TXMLCollection<IXMLBreakpointType>
{
public:
    IXMLBreakpointsType() = default;
    explicit IXMLBreakpointsType(const TXMLElementRef &ref) : TXMLCollection(ref) {}
};

class IXMLWatchType : public TXMLElementRef
{
    KX_XML_BINDING(IXMLWatchType, TXMLElementRef, "watch")
    QString Eval() const { return Text(QStringLiteral("eval")); }
    void SetEval(const QString &v) const { SetText(QStringLiteral("eval"), v); }
};

class IXMLWatchesType : public TXMLCollection<IXMLWatchType>
{
public:
    IXMLWatchesType() = default;
    explicit IXMLWatchesType(const TXMLElementRef &ref) : TXMLCollection(ref) {}
};

// The element names "evaluteItem" and "evaluteHistory" are spelt so in
// existing files.
class IXMLEvaluteItemType : public TXMLElementRef
{
    KX_XML_BINDING(IXMLEvaluteItemType, TXMLElementRef, "evaluteItem")
    QString Eval() const { return Text(QStringLiteral("eval")); }
    void SetEval(const QString &v) const { SetText(QStringLiteral("eval"), v); }
};

class IXMLEvaluteHistoryType : public TXMLCollection<IXMLEvaluteItemType>
{
public:
    IXMLEvaluteHistoryType() = default;
    explicit IXMLEvaluteHistoryType(const TXMLElementRef &ref) : TXMLCollection(ref) {}
};

class IXMLEvaluateType : public TXMLElementRef
{
public:
    IXMLEvaluateType() = default;
    explicit IXMLEvaluateType(const TXMLElementRef &ref) : TXMLElementRef(ref) {}
    IXMLEvaluteItemType EvaluteItem() const { return IXMLEvaluteItemType(Child(IXMLEvaluteItemType::ElementName)); }
    IXMLEvaluteHistoryType EvaluteHistory() const { return IXMLEvaluteHistoryType(Child(QStringLiteral("evaluteHistory"))); }
};

class IXMLDebugType : public TXMLElementRef
{
public:
    IXMLDebugType() = default;
    explicit IXMLDebugType(const TXMLElementRef &ref) : TXMLElementRef(ref) {}
    IXMLBreakpointsType Breakpoints() const { return IXMLBreakpointsType(Child(QStringLiteral("breakpoints"))); }
    IXMLWatchesType Watches() const { return IXMLWatchesType(Child(QStringLiteral("watches"))); }
    IXMLEvaluateType Evaluate() const { return IXMLEvaluateType(Child(QStringLiteral("evaluate"))); }
};

class IXMLProjectType : public TXMLElementRef
{
    KX_XML_BINDING(IXMLProjectType, TXMLElementRef, "project")
    QString Title() const { return Text(QStringLiteral("title")); }
    QString RootFolder() const { return Text(QStringLiteral("rootFolder")); }
    QString CreationDate() const { return Text(QStringLiteral("creationDate")); }
    QString FileBug() const { return Text(QStringLiteral("fileBug")); }
    QString FileTodo() const { return Text(QStringLiteral("fileTodo")); }
    QString Description() const { return Text(QStringLiteral("description")); }
    IXMLFiltersType Filters() const { return IXMLFiltersType(Child(QStringLiteral("filters"))); }
    IXMLFtpType Ftp() const { return IXMLFtpType(Child(QStringLiteral("ftp"))); }
    IXMLServerType Server() const { return IXMLServerType(Child(QStringLiteral("server"))); }
    IXMLLibrariesType Libraries() const { return IXMLLibrariesType(Child(QStringLiteral("libraries"))); }
    IXMLDebugType Debug() const { return IXMLDebugType(Child(QStringLiteral("debug"))); }
    void SetTitle(const QString &v) const { SetText(QStringLiteral("title"), v); }
    void SetRootFolder(const QString &v) const { SetText(QStringLiteral("rootFolder"), v); }
    void SetCreationDate(const QString &v) const { SetText(QStringLiteral("creationDate"), v); }
    void SetFileBug(const QString &v) const { SetText(QStringLiteral("fileBug"), v); }
    void SetFileTodo(const QString &v) const { SetText(QStringLiteral("fileTodo"), v); }
    void SetDescription(const QString &v) const { SetText(QStringLiteral("description"), v); }
};

#undef KX_XML_BINDING

struct TProjectsSave
{
    bool Ok = false;
    bool Written = false;
    QString Error;
};

// The root "projects" of one projects document.
class IXMLProjectsType : public TXMLCollection<IXMLProjectType>
{
public:
    IXMLProjectsType() = default;

    IXMLProjectType Project(int index) const { return Item(index); }
    // A deep copy of a project (of any list) appended at the end.
    IXMLProjectType AppendCopyOf(const IXMLProjectType &project) const;

    // The whole document: declaration version "1.0", no encoding (UTF-8).
    QByteArray ToXml() const;
    // Atomic: a failed save leaves the old file whole.
    TProjectsSave SaveToFile(const QString &fileName) const;

private:
    explicit IXMLProjectsType(std::shared_ptr<TXMLNode> root);
    friend struct TProjectsAccess;
};

struct TProjectsLoad
{
    IXMLProjectsType Projects; // null when the file could not be read
    QString Error;
    bool Ok() const { return !Projects.IsNull(); }
};

// Parses a projects document; nothing is kept unless the whole text parses
// and its root is "projects".
TProjectsLoad ParseProjects(const QByteArray &xml);
TProjectsLoad LoadProjects(const QString &fileName);
IXMLProjectsType NewProjects();
// An independent deep copy of the whole document.
IXMLProjectsType CloneProjects(const IXMLProjectsType &projects);

// Appends the five default filters: "*.php*" and "*.inc" (parser) and "*"
// (project) to the included files, ".svn" and "CVS" (both) to the excluded
// folders.
void AddDefaultFilters(const IXMLProjectType &project);

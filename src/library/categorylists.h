#pragma once
// The snippet and template lists, one per category and kind, each the only
// copy in memory of its file: every panel that shows a category shows this
// list, so an edit made in one panel is never overwritten by another's
// older copy. Each change is written at once.

#include "settings/xmllists.h"
#include "library/snippets.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace kx::library {

// One row: the name (the list's caption) and the text.
struct TListEntry {
    QString name;
    QString content;
    friend bool operator==(const TListEntry &, const TListEntry &) = default;
};

class TCategoryList : public QObject
{
    Q_OBJECT
public:
    TCategoryList(TListKind kind, int category, const QString &folder, QObject *parent = nullptr);

    TListKind Kind() const { return m_kind; }
    int Category() const { return m_category; }
    QString Path() const { return m_file.path(); }

    // Reads the file the first time the list is asked for; a missing file is
    // an empty list. A file that cannot be read leaves the list empty and is
    // kept until the user changes the list (then set aside as ".bak"); the
    // error is returned once.
    QString EnsureLoaded();
    bool Loaded() const { return m_loaded; }
    bool LoadFailed() const { return m_file.lastLoadFailed(); }

    // Sorted by name.
    const QList<TListEntry> &Entries() const { return m_entries; }
    int Count() const { return int(m_entries.size()); }

    // Each change sorts the list and writes the file; the result says
    // whether the write worked (the change stays in memory either way).
    // Add returns the new row's index through `index`.
    SaveResult Add(const TListEntry &entry, int *index = nullptr);
    SaveResult Replace(int row, const TListEntry &entry, int *index = nullptr);
    SaveResult Remove(int row);
    // Writes the list as it is (an export writes its file first); a list
    // whose file could not be read is not written over.
    SaveResult Save();

signals:
    void changed();

private:
    SaveResult Store();
    int Sort(const TListEntry *follow);

    TListKind m_kind;
    int m_category;
    XmlListFile m_file;
    QList<TListEntry> m_entries;
    bool m_loaded = false;
};

// Every category list of both kinds, made on first use.
class TCategoryLists : public QObject
{
    Q_OBJECT
public:
    // The user data folder is asked for when a list is first made: it is
    // known only once the program has started.
    explicit TCategoryLists(std::function<QString()> userFolder, QObject *parent = nullptr);

    // Null for a category out of range, and while no user data folder is
    // known (the lists live nowhere else).
    TCategoryList *List(TListKind kind, int category);

private:
    std::function<QString()> m_folder;
    std::array<std::unique_ptr<TCategoryList>, 2 * kCategoryCount> m_lists;
};

}  // namespace kx::library

#pragma once

// What code intelligence needs of a document's editor. The document window
// hands the code manager one of these per editor; it lives as long as the
// editor (the manager forgets it when it is destroyed). Main thread only.
//
// Positions are 1-based: a column counts UTF-16 characters of its line.

#include <QObject>
#include <QString>

struct TCodePosition {
    int Column = 1;
    int Line = 1;
    friend bool operator==(const TCodePosition &, const TCodePosition &) = default;
    friend auto operator<=>(const TCodePosition &a, const TCodePosition &b)
    {
        return a.Line != b.Line ? a.Line <=> b.Line : a.Column <=> b.Column;
    }
};

class TCodeEditor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The whole text; any line breaks.
    virtual QString Text() const = 0;
    virtual int LineCount() const = 0;
    virtual QString LineText(int line) const = 0;

    virtual TCodePosition Caret() const = 0;
    virtual void SetCaret(TCodePosition position) = 0;
    // Shows the line centred with the caret at its start.
    virtual void GotoLineAndCenter(int line) = 0;
    // Inserts the text at the position (its breaks become the document's).
    virtual void InsertText(TCodePosition position, const QString &text) = 0;

    // Painting off between begin and end; one undo step between begin and
    // end of an undo block; both nest.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void BeginUndoBlock() = 0;
    virtual void EndUndoBlock() = 0;
    virtual void AddGroupBreak() = 0;
};

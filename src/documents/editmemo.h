#pragma once

#include "documents/encoding.h"
#include "documents/result.h"

#include <QColor>
#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QImage;
class QKeyEvent;
class QMouseEvent;
class QWidget;
class QsciScintilla;

// A position as the rest of the program sees it: 1-based character column
// (UTF-16 units, a tab is one character) and 1-based line.
struct TBufferCoord {
  int column = 1;
  int line = 1;
  friend bool operator==(const TBufferCoord&, const TBufferCoord&) = default;
};

// An editor mark: a picture of the marks image list on a line. Bookmarks
// carry their number 0-9 and use the picture of that number.
struct TEditorMark {
  int handle = -1;
  int line = 1;
  int column = 1;
  int imageIndex = 0;
  int bookmarkNumber = -1;
};

// One range of replaceRanges: character indexes as everywhere here.
struct TTextReplacement {
  int start = 0;
  int end = 0;
  QString text;
};

// The picture of the result marks of Find All and Replace All.
inline constexpr int kResultMarkImage = 20;

// The editing commands a command hook is told about.
enum class TEditorCommand {
  Char,            // a typed character
  LineBreak,       // Return or Enter
  DeleteLastChar,  // Backspace
  DeleteChar,      // Delete
  Tab,
  Other,           // any other key
};

// Editor commands whose keys the document window moves.
enum class TEditorKeyCommand {
  Redo,
  DeleteLine,
  SelectAll,
  Copy,
  Cut,
  Paste,
  DeleteLastChar,   // Backspace
  LineBreak,        // Return, with the editor's own indentation
  DeleteEndOfLine,
};

// The document editor `EditMemo`. Callers work in lines, character columns
// and character indexes; every conversion to the control's UTF-8 byte
// positions happens here.
//
// Character index: a 0-based position in the text in which every line break
// counts as two characters (CR LF), whatever the document's line-break
// format. Texts read from the editor (text(), lineText, selText) use CR LF,
// so their lengths match the indexes; texts given to it may use any breaks
// and are inserted with the document's own.
class TEditMemo : public QObject {
  Q_OBJECT

public:
  explicit TEditMemo(QWidget* parent = nullptr);
  ~TEditMemo() override;

  QWidget* widget() const;
  // For the lexer binding and the look only; text and positions go through
  // this class.
  QsciScintilla* scintilla() const { return m_sci; }

  // Whole text.
  // Replaces everything with a loaded text: its line breaks stay exactly as
  // they are (documentText() gives them back), undo history is emptied and
  // the editor is unmodified.
  void loadDocumentText(const QString& text, TLineBreakFormat format);
  // The same for UTF-8 text (a large file's bytes go in without a copy).
  void loadDocumentBytes(const QByteArray& utf8, TLineBreakFormat format);
  // A new version of the same document (a reload after an outside change)
  // as one undoable step: only the lines that differ are replaced, so the
  // lines that stay keep their marks, and an edited line keeps its own.
  // The breaks stay exactly as given. Text with U+2028 breaks (before or
  // after) is loaded afresh instead.
  void reloadDocumentBytes(const QByteArray& utf8, TLineBreakFormat format);
  void reloadDocumentText(const QString& text, TLineBreakFormat format);
  // The text with its own line breaks, for saving.
  QString documentText() const;
  // The text with CR LF breaks.
  QString text() const;
  // The text as the control holds it (UTF-8, the document's own breaks, a
  // U+2028 break as its stand-in), shared read-only: while anyone still
  // holds the copy of an unchanged text, the next caller gets the same one.
  std::shared_ptr<const QByteArray> utf8Snapshot() const;
  // Replaces the whole text as one undoable step.
  void setText(const QString& text);
  bool isEmpty() const;

  TLineBreakFormat lineBreakFormat() const { return m_format; }
  // Turns every line break into the format's, as one undoable step.
  void setLineBreakFormat(TLineBreakFormat format);

  // Lines (1-based).
  int lineCount() const;
  QString lineText(int line) const;
  QStringList lines() const;
  // Replaces the text of one line (not its break).
  void setLineText(int line, const QString& text);
  QString currentLineText() const { return lineText(caretY()); }
  // Per-line state of the lexer.
  quint32 lineRange(int line) const;
  void setLineRange(int line, quint32 range);

  // Caret.
  TBufferCoord caretXY() const;
  void setCaretXY(TBufferCoord coord);  // collapses the selection
  int caretX() const { return caretXY().column; }
  int caretY() const { return caretXY().line; }
  void setCaretX(int column) { setCaretXY({column, caretY()}); }
  void setCaretY(int line) { setCaretXY({caretX(), line}); }
  int caretIndex() const;
  void setCaretIndex(int index);
  void gotoLineAndCenter(int line);  // caret to column 1 of the line
  // Caret to the start of the text, which is scrolled into view.
  void moveCaretToStart();
  void ensureCaretVisible();
  // Paints the control now if it is shown, so that the lines on screen are
  // styled and wrapped before the next key.
  void showTextNow();
  // Scrolls the caret's line (and the selection on it) into view with
  // lines to spare above and below; centred when it was near an edge or
  // out of view.
  void showCaretAwayFromEdges();
  int topLine() const;
  void setTopLine(int line);

  // Selection (indexes as above).
  bool selAvail() const;
  int selStart() const;
  int selEnd() const;
  int selLength() const { return selEnd() - selStart(); }
  // Collapses the selection at the index.
  void setSelStart(int index) { setCaretIndex(index); }
  // Keeps the selection's start and moves its end (and the caret).
  void setSelEnd(int index);
  void setSelection(int start, int end);  // caret at end
  // Selects count characters from coord on (line breaks count two).
  void selectFrom(TBufferCoord coord, int count);
  QString selText() const;
  // Replaces the selection (inserts at the caret without one); the caret
  // ends after the new text.
  void setSelText(const QString& text);
  void insertText(const QString& text) { setSelText(text); }
  // Replaces ranges (ascending, not overlapping) as one undoable step; the
  // lines between them, with their marks, stay as they are. The change is
  // reported once, as one stretch, however many ranges there are: the
  // control's own report of each change costs time in proportion to its
  // position in the text.
  void replaceRanges(const QList<TTextReplacement>& ranges);
  void clearSelection();
  void selectAll();
  QString wordAtCaret() const;
  // The word-break test of the search and completion code.
  static bool isWordBreakChar(QChar c);

  // Conversions.
  int rowColToCharIndex(TBufferCoord coord) const;
  TBufferCoord charIndexToRowCol(int index) const;
  // Pixel position (in the widget's viewport) of a text position.
  QPoint rowColumnToPixels(TBufferCoord coord) const;
  // The control's byte positions, for the lexer binding.
  long bytePosition(TBufferCoord coord) const;
  TBufferCoord coordFromBytePosition(long position) const;

  // State.
  bool isModified() const;
  void setModified(bool modified);
  bool isReadOnly() const;
  void setReadOnly(bool readOnly);
  void setFocus();
  bool hasFocus() const;

  // Clipboard and undo.
  void cut();
  void copy();
  void paste();
  bool canUndo() const;
  bool canRedo() const;
  void undo();
  void redo();
  void clearUndo();
  // Everything between begin and end is undone in one step; blocks nest.
  void beginUndoBlock();
  void endUndoBlock();
  // The next change is not merged with the previous one in undo.
  void addGroupBreak();
  // Inside an undo block: undoing the block puts back the selection as it
  // is now, and redoing it the selection the block ends with (the control
  // itself leaves only a caret).
  void keepSelectionInUndo();

  // Painting is suspended between begin and end; calls nest.
  void beginUpdate();
  void endUpdate();

  // Marks.
  void setMarkImage(int imageIndex, const QImage& image);
  void setMarkColours(int imageIndex, const QColor& foreground, const QColor& background);
  // With a line colour the mark's whole line gets that background.
  int addMark(int line, int imageIndex, int column = 1, std::optional<QColor> lineColour = std::nullopt);
  void removeMark(int handle);
  // Removes the marks (not the bookmarks), or only those with the picture.
  void clearMarks(int imageIndex = -1);
  QList<TEditorMark> marks() const;  // lines as they are now
  // Line marks: marks of a picture that are only ever made and cleared
  // together, many at a time (the result marks of Find All and Replace
  // All). They are made in one pass, and marks() lists them with handle -1,
  // one per line. A picture is used either for these or for addMark.
  void addLineMarks(const QList<int>& lines, int imageIndex);
  void removeLineMark(int line, int imageIndex);
  // Result marks of Find All or Replace All on lines.
  void markResultLines(const QList<int>& lines) { addLineMarks(lines, kResultMarkImage); }
  void setBookmark(int number, TBufferCoord coord);
  void clearBookmark(int number);
  std::optional<TBufferCoord> bookmark(int number) const;
  // The background a mark asks for its line (none: the line is not special).
  // The marks of a line are asked in the order they were made and the last
  // one decides; a mark made with its own line colour keeps that colour.
  using TMarkLineColour = std::function<std::optional<QColor>(const TEditorMark& mark)>;
  void setMarkLineColours(TMarkLineColour rule);
  // After settings that the rule reads changed.
  void updateMarkLines();
  // The background the marks give a line; none when it is not special.
  std::optional<QColor> markLineColour(int line) const;
  // Makes a line colour ready for marks to come: defining one repaints
  // every line on screen from scratch, which costs a long line dearly.
  void prepareMarkLineColour(const QColor& colour);

  // Key hooks. Key-down sees every key first and returns true to take it;
  // key-press may change a typed character or swallow it (set it to null);
  // command hooks run before and after the editor carries a command out.
  using TKeyDownHandler = std::function<bool(QKeyEvent& event)>;
  using TKeyPressHandler = std::function<void(QChar& key)>;
  using TCommandHook = std::function<void(bool afterCommand, TEditorCommand command, QChar ch)>;
  // The editor's own key table: a cleared key does nothing in the editor
  // (menus may take it); assigning moves a command to a key.
  void clearKeystroke(QKeyCombination key);
  void assignKeystroke(QKeyCombination key, TEditorKeyCommand command);
  // The key the editor runs the command on (none when it has no key).
  QKeyCombination keystroke(TEditorKeyCommand command) const;
  // Carries the command out as if its key was pressed (hooks not told).
  void runCommand(TEditorKeyCommand command);
  void setKeyDownHandler(TKeyDownHandler handler) { m_keyDown = std::move(handler); }
  void setKeyPressHandler(TKeyPressHandler handler) { m_keyPress = std::move(handler); }
  int addCommandHook(TCommandHook hook);
  void removeCommandHook(int id);
  // Key-down hooks of components watching the editor (the template
  // expander): asked in the order added, before the key-down handler; one
  // returning true takes the key.
  int addKeyDownHook(TKeyDownHandler hook);
  void removeKeyDownHook(int id);

  // The gutter (the margins left of the text): a mouse press there goes to
  // the handler first, with the button, the position in the editor's
  // viewport and the text line under it (a wrapped row gives its line). It
  // returns true to take the press, which the control then ignores.
  using TGutterClickHandler = std::function<bool(Qt::MouseButton button, QPoint position, int line)>;
  void setGutterClickHandler(TGutterClickHandler handler) { m_gutterClick = std::move(handler); }
  int gutterWidth() const;
  // The text position under a point of the viewport; none in the gutter.
  std::optional<TBufferCoord> pixelsToRowColumn(QPoint point) const;

  // Indicators: looks drawn over ranges of text, kept apart by number
  // (8-31), that follow edits.
  // Hidden draws nothing: it only marks text that follows the edits.
  enum class TIndicatorKind { Background, TextColour, Underline, ThickUnderline, Outline, Hidden };
  void defineIndicator(int indicator, TIndicatorKind kind, const QColor& colour);
  // `length` characters from `start`, on its line or beyond.
  void fillIndicator(int indicator, TBufferCoord start, int length);
  void clearIndicator(int indicator);
  // Clears `length` characters from `start` only.
  void clearIndicator(int indicator, TBufferCoord start, int length);
  // Whether the character at the position carries the indicator.
  bool hasIndicatorAt(int indicator, TBufferCoord at) const;
  // The ranges of an indicator as (start, length in characters).
  QList<std::pair<TBufferCoord, int>> indicatorRanges(int indicator) const;

  // The lines with CR LF as UTF-16 little-endian with a mark, the form of
  // the program's hidden editors.
  TIoOutcome saveLinesToFile(const QString& path) const;

signals:
  // The text changed (also when a text is loaded).
  void changed();
  // The caret or the selection moved, or the view scrolled.
  void statusChanged();
  void modifiedChanged(bool modified);
  // A mark or bookmark was made, moved or removed.
  void marksChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  long sci(unsigned int msg, unsigned long wParam = 0, long lParam = 0) const;
  QString bytesToText(const char* data, long length) const;
  QString textRange(long start, long end) const;
  long lineStartPosition(int line0) const;
  long lineEndPosition(int line0) const;
  int lineStartIndex(int line0) const;
  long lineUnits(int line0) const;  // UTF-16 units of the line's text
  // The last line, from `fromLine` on, whose start is at or before `index`.
  int lineOfIndex(int index, int fromLine) const;
  long positionFromIndex(int index) const;
  // The control's positions of `length` characters from `start`.
  std::pair<long, long> indicatorSpan(TBufferCoord start, int length) const;
  int indexFromPosition(long position) const;
  QString toEditorBreaks(const QString& text) const;
  QString fromEditorBreaks(QString text) const;
  int eolMode() const;
  void replaceRange(long start, long end, const QString& text);
  // Tells the control's followers of a changed stretch in one report.
  void reportStretch(long first, long removedLength, long removedLines, long insertedLength, long insertedLines,
                     int how);
  // The steps of replaceRanges in the undo history, by the token of the
  // mark at their start (the one at their end is one more).
  struct TStretch {
    long first = 0;
    long oldLength = 0;
    long oldLines = 0;
    long newLength = 0;
    long newLines = 0;
  };
  static constexpr int kStretchToken = 1 << 24;
  QHash<int, TStretch> m_stretches;
  int m_nextStretchToken = 0;
  long m_stretchMask = 0;
  void loadEditorBytes(const QByteArray& bytes, bool uniformBreaks);
  quint64 m_changeCount = 0;  // text changes so far
  mutable std::weak_ptr<const QByteArray> m_snapshot;
  mutable quint64 m_snapshotChangeCount = 0;
  void onModified(int position, int type, const char* text, int length, int linesAdded, int token);
  // Reports a change heard of before it happened, once it has happened.
  void finishChange();
  void restoreUndoSelection();
  int markerForImage(int imageIndex);
  void runCommandHooks(bool after, TEditorCommand command, QChar ch);
  bool gutterPress(QMouseEvent& event);
  void styleVisibleText();

  QsciScintilla* m_sci = nullptr;
  TLineBreakFormat m_format = lbfWindows;
  // With U+2028 breaks the control uses this stand-in break instead (one
  // the text does not otherwise hold), or none: then they stay characters.
  char m_separatorStandIn = 0;
  // Every break is the control's own: indexes need no per-line walk.
  bool m_uniformBreaks = true;
  // Otherwise: for line l, what its start index adds to the control's UTF-16
  // index (two per break minus the break's length), for the lines before.
  // Entries below m_extraValid are up to date.
  mutable QList<int> m_extraBefore;
  mutable int m_extraValid = 0;
  bool m_forcedModified = false;
  int m_updateDepth = 0;
  int m_undoDepth = 0;
  // Selections kept for undo: by the token of the marker action in the undo
  // history (even: before the block, odd: after it), as (anchor, caret).
  QHash<int, std::pair<long, long>> m_undoSelections;
  int m_nextUndoToken = 0;
  int m_pendingAfterToken = 0;
  std::optional<std::pair<long, long>> m_selectionToRestore;
  bool m_forwardingKey = false;
  bool m_loading = false;
  bool m_quiet = false;  // changes are reported once at the end
  // A change has been announced by the control and is reported (changed(),
  // the marks of removed lines) once it is done: at the next control call
  // from here, the next change, the end of the key, or from the event loop.
  bool m_changePending = false;
  bool m_marksPending = false;
  bool m_finishQueued = false;
  int m_notifying = 0;
  // Inserted text whose line breaks are checked once it is in: the control
  // announces where and how much, not what.
  long m_checkFrom = -1;
  long m_checkLength = 0;
  void checkInsertedBreaks(QByteArrayView inserted);

  struct MarkRecord {
    int column = 1;
    int imageIndex = 0;
    int bookmarkNumber = -1;
    std::optional<QColor> lineColour;  // its own, over the rule
  };
  void marksEdited();
  int lineColourMarker(QRgb colour);
  QHash<int, MarkRecord> m_marks;  // by the control's marker handle
  // The pictures of line marks, with the order of their last batch among
  // the marks (the handles of the control grow in the same way).
  QHash<int, int> m_lineMarkOrder;
  QHash<int, int> m_markerOfImage;
  QHash<QRgb, int> m_lineColourMarkers;  // background markers by colour
  TMarkLineColour m_markLineColour;
  int m_nextMarker = 0;

  TKeyDownHandler m_keyDown;
  TKeyPressHandler m_keyPress;
  QList<std::pair<int, TCommandHook>> m_commandHooks;
  QList<std::pair<int, TKeyDownHandler>> m_keyDownHooks;
  TGutterClickHandler m_gutterClick;
  int m_nextHookId = 1;
};

// Painting suspended for a scope.
class TEditorUpdateGuard {
public:
  explicit TEditorUpdateGuard(TEditMemo& editor) : m_editor(editor) { m_editor.beginUpdate(); }
  ~TEditorUpdateGuard() { m_editor.endUpdate(); }
  TEditorUpdateGuard(const TEditorUpdateGuard&) = delete;
  TEditorUpdateGuard& operator=(const TEditorUpdateGuard&) = delete;

private:
  TEditMemo& m_editor;
};

// One undo step for a scope.
class TEditorUndoBlock {
public:
  explicit TEditorUndoBlock(TEditMemo& editor) : m_editor(editor) { m_editor.beginUndoBlock(); }
  ~TEditorUndoBlock() { m_editor.endUndoBlock(); }
  TEditorUndoBlock(const TEditorUndoBlock&) = delete;
  TEditorUndoBlock& operator=(const TEditorUndoBlock&) = delete;

private:
  TEditMemo& m_editor;
};

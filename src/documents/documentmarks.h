#pragma once
// The marks of a document's gutter: the ten numbered bookmarks, the PHP
// error mark and the result marks of Find All, with the colours of their
// lines and what a click in the gutter does.

#include "documents/documentsettings.h"
#include "documents/editmemo.h"

#include <QObject>

#include <functional>

class QImage;
class QMenu;

// The pictures of the marks: 0-9 the bookmarks, 13 the PHP error, 20 the
// results.
inline constexpr int kMarkImagePhpError = 13;
inline constexpr int kMarkImageResult = 20;
QImage MarkImage(int imageIndex);

// The line colour a mark asks for under the settings (none: the line is not
// special).
std::optional<QColor> MarkLineColour(const TEditorMark& mark, const TDocumentSettings& settings);

class TDocumentMarks : public QObject {
  Q_OBJECT

public:
  // What the marks read of their document window.
  struct Host {
    std::function<const TDocumentSettings&()> settings;
    // The line of the PHP error mark (0: none), and opening its hint.
    std::function<int()> errorLine;
    std::function<void()> showErrorHint;
    // The editor pop-up with only its gutter item, at a global position.
    std::function<void(QPoint globalPosition)> gutterMenu;
  };

  TDocumentMarks(TEditMemo& editor, Host host, QObject* parent = nullptr);

  // The settings' colours into the lines.
  void ApplySettings();

  // Clears bookmark n when it is on the caret's line, else sets it there
  // (moving it from another line).
  void ToggleBookmark(int number);
  // The caret to bookmark n; false when it is not set.
  bool GotoBookmark(int number);
  // The numbers of the set bookmarks, in order.
  QList<int> Bookmarks() const;

  // A press in the gutter (position in the viewport, whose left edge is the
  // gutter's), on the text line of its row. True when it was handled.
  bool GutterClick(Qt::MouseButton button, QPoint position, int line);

private:
  const TDocumentSettings& Settings() const { return m_host.settings(); }

  TEditMemo& m_editor;
  Host m_host;
};

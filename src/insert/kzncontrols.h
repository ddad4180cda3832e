#pragma once
// The small controls of the insert dialogs: a combo box that can be drawn
// flat, the same with inline completion of typed text, and a list of the
// installed fonts that marks outline (TrueType-like) fonts and can draw each
// name in its own font.

#include <QComboBox>
#include <QListWidget>

#include <functional>

namespace kx {

class TKZNCombobox2000 : public QComboBox {
  Q_OBJECT

public:
  explicit TKZNCombobox2000(QWidget* parent = nullptr);

  // Flat: a thin frame that sinks while the mouse is over the box or it has
  // the focus; off, the box looks like any combo box.
  bool Flat() const { return m_flat; }
  void SetFlat(bool flat);
  // "Hot": the frame shows sunken.
  bool IsHot() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

private:
  bool m_flat = false;
};

class TKZNIECombobox2000 : public TKZNCombobox2000 {
  Q_OBJECT

public:
  // Called once per completion before the text changes: `completeWith` is
  // what will be appended (may be changed), `doComplete` false cancels it.
  using TCompleteHandler = std::function<void(int key, QString& completeWith, bool& doComplete)>;

  explicit TKZNIECombobox2000(QWidget* parent = nullptr);

  bool Complete() const { return m_complete; }
  void SetComplete(bool complete) { m_complete = complete; }
  int MinLengthComplete() const { return m_minLength; }
  void SetMinLengthComplete(int length) { m_minLength = length; }
  void SetOnComplete(TCompleteHandler handler) { m_onComplete = std::move(handler); }
  // A drop-down list (no edit part) never completes.
  void SetEditable(bool editable);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void attachEdit();
  void textTyped(const QString& text);

  bool m_complete = true;
  int m_minLength = 0;
  int m_lastKey = 0;
  TCompleteHandler m_onComplete;
};

class TKZNFontListBox2000 : public QListWidget {
  Q_OBJECT

public:
  explicit TKZNFontListBox2000(QWidget* parent = nullptr);

  // Only outline fonts; each name drawn in its own font. Both refill the list.
  bool TTonly() const { return m_ttOnly; }
  void SetTTonly(bool ttOnly);
  bool UseItemFont() const { return m_useItemFont; }
  void SetUseItemFont(bool useItemFont);
  // Whether the list marks the font as an outline font.
  static bool IsTrueType(const QString& family);

private:
  void fill();

  bool m_ttOnly = false;
  bool m_useItemFont = false;
};

}  // namespace kx

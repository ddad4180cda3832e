/*
 * Builds and runs the settings page where the user edits the colours and font styles of each
 * language's syntax highlighting, with a read-only sample editor showing the result. Colour
 * schemes are cached in m_schemes and copied from the THighlighterSet on first use; languages that
 * isWebColourLanguage accepts share one "web" scheme, in which each entry owns the slice given by
 * its offset and count. Every edit changes the cached scheme and is pushed to the open documents
 * at once, while the colour files are written when a highlighter is chosen. m_showing is set while
 * the page fills its own widgets, so their change signals do not write anything back.
 */
#include "documents/syntaxcolourspage.h"

#include "documents/highlighters.h"
#include "documents/mainchildform.h"
#include "platform/widgets/colourdialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

// A kEntries row with its texts as QString, the form CurrentEntry hands out; offset and count pick
// the attribute list's rows out of the scheme, and prefix is cut from attribute names before they
// are listed.
struct TSyntaxColoursPage::Entry {
  QString name;
  QString language;
  TSyntaxItem item;
  int offset;  // first attribute of the language in a web scheme
  int count;   // its number of attributes; 0 = the whole scheme
  QString prefix;
  const char* sample;
};

namespace {



// The first row of the highlighter list; with it selected no entry matches and the editing
// controls are disabled.
const QString kNone = QStringLiteral("(none)");

struct PageEntry {
  const char* name;
  const char* language;
  TSyntaxItem item;
  int offset;
  int count;
  const char* prefix;
  const char* sample;
};

// Sorted as the list shows them.
const PageEntry kEntries[] = {
    {"C#", "csharp", TSyntaxItem::CSharp, 0, 0, "",
     "// Comment\nusing System;\nclass Sample {\n  static int Main() { string s = \"text\"; return 42; }\n}\n"},
    {"CSS", "css2", TSyntaxItem::CSS, kWebCssOffset, 16, "Css: ",
     "/* Comment */\nbody { color: #000; margin: 0 1em; }\n#id .class a:hover { font-weight: bold; }\n"},
    {"HTML/XHTML/XML", "html2", TSyntaxItem::HTML, kWebMarkupOffset, 13, "ML: ",
     "<!-- Comment -->\n<p class=\"intro\">Text &amp; more</p>\n<unknown attr=value>\n"},
    {"Java", "java", TSyntaxItem::Java, 0, 0, "",
     "/** Documentation */\npublic class Sample {\n  // Comment\n  int x = 42; String s = \"text\";\n}\n"},
    {"JavaScript", "js2", TSyntaxItem::JS, kWebJavaScriptOffset, 8, "",
     "// Comment\nfunction sample(a) {\n  var s = \"text\";\n  return a + 42;\n}\n"},
    {"MS VBScript", "vb", TSyntaxItem::VB, 0, 0, "",
     "' Comment\nDim s\ns = \"text\"\nIf s <> \"\" Then MsgBox s & 42\n"},
    {"Perl", "perl", TSyntaxItem::Perl, 0, 0, "",
     "# Comment\nuse strict;\nmy $s = \"text\";\nmy @list = (1, 2, 42);\nprint $s if $s =~ /t/;\n"},
    {"PHP", "php2", TSyntaxItem::PHP, kWebPhpOffset, 16, "PHP: ",
     "<?php\n// Comment\n/** DocComment @param */\nfunction sample($a) {\n  echo \"text $a\";\n  return 42;\n}\n?>\n"},
    {"Python", "python", TSyntaxItem::Python, 0, 0, "",
     "# Comment\ndef sample(a):\n    \"\"\"Documentation\"\"\"\n    return a + 0x2A + 42.0\n"},
    {"Ruby", "ruby", TSyntaxItem::Ruby, 0, 0, "",
     "# Comment\ndef sample(a)\n  s = \"text\"\n  a + 42\nend\n"},
    {"SQL", "sql", TSyntaxItem::SQL, 0, 0, "",
     "-- Comment\nSELECT name, COUNT(*) FROM users\nWHERE id = 42 AND name = 'text';\n"},
    {"URI", "uri", TSyntaxItem::None, 0, 0, "",
     "Visit http://www.example.org/ or write to someone@example.org.\n"},
};

// Shows a colour on a push button through its style sheet, as a filled swatch with a grey border.
QString swatchStyle(const QColor& colour) {
  return QStringLiteral("background-color: %1; border: 1px solid #808080; min-width: 48px;").arg(colour.name());
}

// The same colour serves as the swatch and as the colour dialog's starting colour.
QColor panelColour(qint32 value) {
  const std::optional<quint32> argb = colourValueToArgb(value);
  return argb ? QColor::fromRgba(*argb) : QColor(Qt::white);  // "none" shows as white
}

// Only red, green and blue are kept; the picked colour's alpha is dropped.
qint32 storedColour(const QColor& colour) {
  return colourValue(colour.red(), colour.green(), colour.blue());
}

}  // namespace

TSyntaxColoursPage::TSyntaxColoursPage(THighlighterSet& highlighters, QString userFolder, QWidget* parent)
    : QWidget(parent), m_highlighters(highlighters), m_userFolder(std::move(userFolder)) {
  // The colour dialog and the error message both go through these two function members, set here
  // to the program's own dialogs.
  pickColour = [](QWidget* parentWidget, const QColor& initial) {
    return ChooseColour(initial, parentWidget);
  };
  reportError = [](QWidget* parentWidget, const QString& text) { TMainChildForm::Dialogs().error(parentWidget, text); };
  lbHighlighters = new QListWidget(this);
  lbAttributes = new QListWidget(this);
  chkBold = new QCheckBox(QStringLiteral("&Bold"), this);
  chkItalic = new QCheckBox(QStringLiteral("&Italic"), this);
  chkUnderline = new QCheckBox(QStringLiteral("&Underline"), this);
  chkStrikeOut = new QCheckBox(QStringLiteral("&Strike out"), this);
  colForeground = new QPushButton(this);
  colBackground = new QPushButton(this);
  btnReset = new QPushButton(QStringLiteral("&Reset selected Highlighter..."), this);
  m_sample = new QsciScintilla(this);
  m_sample->setReadOnly(true);
  m_sample->setMinimumHeight(120);

  auto* styles = new QGridLayout;
  styles->addWidget(new QLabel(QStringLiteral("Foreground:"), this), 0, 0);
  styles->addWidget(colForeground, 0, 1);
  styles->addWidget(new QLabel(QStringLiteral("Background:"), this), 1, 0);
  styles->addWidget(colBackground, 1, 1);
  styles->addWidget(chkBold, 2, 0);
  styles->addWidget(chkItalic, 2, 1);
  styles->addWidget(chkUnderline, 3, 0);
  styles->addWidget(chkStrikeOut, 3, 1);
  styles->setRowStretch(4, 1);
  styles->addWidget(btnReset, 5, 0, 1, 2);
  auto* top = new QHBoxLayout;
  top->addWidget(lbHighlighters);
  top->addWidget(lbAttributes);
  top->addLayout(styles);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_sample);

  // "(none)" comes first, then the names of kEntries in table order.
  for (const QString& name : HighlighterNames())
    lbHighlighters->addItem(name);
  // Both list handlers are muted while m_showing is set, because SelectHighlighter changes the
  // current item and clears and refills the attribute list, which fires these signals.
  connect(lbHighlighters, &QListWidget::currentTextChanged, this, [this](const QString& name) {
    if (!m_showing)
      SelectHighlighter(name);
  });
  connect(lbAttributes, &QListWidget::currentRowChanged, this, [this] {
    if (!m_showing)
      ShowAttribute();
  });
  // Each toggle writes the style built from all four boxes, so one change rewrites the attribute's
  // whole style bitmask.
  auto styleBox = [this] {
    if (m_showing)
      return;
    SetStyle((chkBold->isChecked() ? csBold : 0) | (chkItalic->isChecked() ? csItalic : 0) |
             (chkUnderline->isChecked() ? csUnderline : 0) | (chkStrikeOut->isChecked() ? csStrikeOut : 0));
  };
  for (QCheckBox* box : {chkBold, chkItalic, chkUnderline, chkStrikeOut})
    connect(box, &QCheckBox::toggled, this, styleBox);
  // An invalid colour from pickColour leaves the attribute unchanged.
  connect(colForeground, &QPushButton::clicked, this, [this] {
    const QColor colour = pickColour(this, panelColour(CurrentAttribute().foreground));
    if (colour.isValid())
      SetForeground(storedColour(colour));
  });
  connect(colBackground, &QPushButton::clicked, this, [this] {
    const QColor colour = pickColour(this, panelColour(CurrentAttribute().background));
    if (colour.isValid())
      SetBackground(storedColour(colour));
  });
  connect(btnReset, &QPushButton::clicked, this, [this] { ResetSelectedHighlighter(); });
  // Moving the caret in the sample selects the attribute whose style is under it.
  connect(m_sample, &QsciScintilla::cursorPositionChanged, this, [this] {
    SelectAttributeAt(int(m_sample->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
  });

  // The files are loaded first; then the page starts on "(none)" with its controls disabled.
  LoadSyntaxFromReg();
  SelectHighlighter(kNone);
}

QStringList TSyntaxColoursPage::HighlighterNames() const {
  QStringList names{kNone};
  for (const PageEntry& entry : kEntries)
    names << QString::fromLatin1(entry.name);
  return names;
}

// The first use of a language copies its scheme from the highlighter set, and later calls return
// the cached copy that the page edits. Every web language maps to the one "web" key, so all of
// them return a reference to the same scheme.
TColourScheme& TSyntaxColoursPage::SchemeOf(const QString& language) {
  const QString key = isWebColourLanguage(language) ? QStringLiteral("web") : language;
  auto it = m_schemes.find(key);
  if (it == m_schemes.end())
    it = m_schemes.insert(key, m_highlighters.colours(language));
  return *it;
}

void TSyntaxColoursPage::LoadSyntaxFromReg() {
  // "uri" is loaded as well as the languages of the load order; each file is read into the cached
  // scheme, which SchemeOf creates when needed.
  for (const QString& language : colourFileLoadOrder() + QStringList{QStringLiteral("uri")}) {
    if (language == QLatin1String("xml"))
      continue;  // not offered here
    TColourScheme& scheme = SchemeOf(language);
    loadColourFile(colourFilePath(m_userFolder, language), scheme);
  }
  // The page edits the documents' own colours.
  for (const PageEntry& entry : kEntries)
    m_highlighters.setColours(QString::fromLatin1(entry.language), SchemeOf(QString::fromLatin1(entry.language)),
                              false);
  // The schemes are handed to the highlighter set one entry at a time, and announceChange is
  // called once for all of them.
  m_highlighters.announceChange();
}

TIoOutcome TSyntaxColoursPage::SaveSyntaxToReg() {
  // Nothing is written when the syntax folder cannot be made.
  const TIoOutcome folder = ensureSyntaxFolder(m_userFolder);
  if (!folder.ok())
    return folder;
  // Every file is tried; the first failure is the one reported.
  TIoOutcome result = TIoOutcome::success({});
  // Each entry's scheme goes to its own file; entries whose languages share the "web" key each
  // write that one shared scheme.
  for (const PageEntry& entry : kEntries) {
    const QString language = QString::fromLatin1(entry.language);
    const TIoOutcome saved = saveColourFile(colourFilePath(m_userFolder, language), SchemeOf(language));
    if (!saved.ok() && result.ok())
      result = saved;
  }
  return result;
}

// The table is converted once, on the first call, into a static list, so the returned pointers
// stay valid; the match is by the selected display name, and "(none)" or an unknown name gives
// nullptr.
const TSyntaxColoursPage::Entry* TSyntaxColoursPage::CurrentEntry() const {
  static QList<Entry> entries = [] {
    QList<Entry> list;
    for (const PageEntry& e : kEntries)
      list.append({QString::fromLatin1(e.name), QString::fromLatin1(e.language), e.item, e.offset, e.count,
                   QString::fromLatin1(e.prefix), e.sample});
    return list;
  }();
  const QString name = SelectedHighlighter();
  for (const Entry& entry : entries) {
    if (entry.name == name)
      return &entry;
  }
  return nullptr;
}

QString TSyntaxColoursPage::SelectedHighlighter() const {
  // With no current item the page counts as showing "(none)".
  return lbHighlighters->currentItem() ? lbHighlighters->currentItem()->text() : kNone;
}

// Saves all files, rebuilds the attribute list from the entry's slice of its scheme, reloads the
// files and refreshes the sample, all with m_showing set so that the widget signals do nothing.
void TSyntaxColoursPage::SelectHighlighter(const QString& name) {
  m_showing = true;
  const QList<QListWidgetItem*> found = lbHighlighters->findItems(name, Qt::MatchExactly);
  // An unknown name falls back to row 0, "(none)".
  lbHighlighters->setCurrentItem(found.isEmpty() ? lbHighlighters->item(0) : found.first());
  lbAttributes->clear();
  const Entry* entry = CurrentEntry();
  const bool on = entry != nullptr;
  for (QWidget* w : std::initializer_list<QWidget*>{lbAttributes, btnReset, chkBold, chkItalic, chkUnderline,
                                                    chkStrikeOut, colForeground, colBackground, m_sample})
    w->setEnabled(on);
  // For "(none)" the checkboxes are cleared and the sample loses its lexer and text; this path
  // returns before the save below.
  if (!on) {
    for (QCheckBox* box : {chkBold, chkItalic, chkUnderline, chkStrikeOut})
      box->setChecked(false);
    m_sample->setLexer(nullptr);
    m_sample->setText(QString());
    m_showing = false;
    return;
  }
  m_sample->setText(QString::fromUtf8(entry->sample));
  // The edits made so far would be lost silently on Close otherwise.
  const TIoOutcome saved = SaveSyntaxToReg();
  if (!saved.ok())
    reportError(this, saved.error);
  const TColourScheme& scheme = SchemeOf(entry->language);
  // Count 0 takes the whole scheme; a non-zero count is a slice starting at offset, cut short at
  // the scheme's end. For PHP, rows 0 to 15 stand for scheme entries kWebPhpOffset to
  // kWebPhpOffset + 15, and an attribute named "PHP: X" is listed as "X".
  const int count = entry->count ? entry->count : int(scheme.size());
  for (int i = 0; i < count && entry->offset + i < scheme.size(); ++i) {
    QString attribute = scheme.at(entry->offset + i).name;
    if (!entry->prefix.isEmpty() && attribute.startsWith(entry->prefix))
      attribute = attribute.mid(entry->prefix.size());
    lbAttributes->addItem(attribute);
  }
  // The files just saved are read back into the schemes before the sample is coloured.
  LoadSyntaxFromReg();
  UpdateSample();
  // m_showing is cleared before the first attribute is selected, so the controls take up that
  // attribute.
  m_showing = false;
  SelectAttribute(0);
  lbAttributes->setFocus();
}

// The names as listed, with any prefix already removed.
QStringList TSyntaxColoursPage::AttributeNames() const {
  QStringList names;
  for (int i = 0; i < lbAttributes->count(); ++i)
    names << lbAttributes->item(i)->text();
  return names;
}

// The list row plus the entry's offset is the attribute's index in the scheme; -1 with no entry or
// no current row.
int TSyntaxColoursPage::CurrentIndex() const {
  const Entry* entry = CurrentEntry();
  const int row = lbAttributes->currentRow();
  return entry && row >= 0 ? entry->offset + row : -1;
}

void TSyntaxColoursPage::SelectAttribute(int row) {
  lbAttributes->setCurrentRow(row);
  ShowAttribute();
}

TColourAttribute TSyntaxColoursPage::CurrentAttribute() const {
  const Entry* entry = CurrentEntry();
  const int index = CurrentIndex();
  if (!entry || index < 0)
    return {};
  // SchemeOf may add to the cache and so is not const; an index past the scheme's end gives a
  // default attribute.
  const TColourScheme& scheme = const_cast<TSyntaxColoursPage*>(this)->SchemeOf(entry->language);
  return index < scheme.size() ? scheme.at(index) : TColourAttribute{};
}

void TSyntaxColoursPage::ShowAttribute() {
  const TColourAttribute attribute = CurrentAttribute();
  // Without this, setting the checkboxes would fire styleBox and write the shown style back into
  // the scheme.
  m_showing = true;
  colForeground->setStyleSheet(swatchStyle(panelColour(attribute.foreground)));
  colBackground->setStyleSheet(swatchStyle(panelColour(attribute.background)));
  chkBold->setChecked(attribute.style & csBold);
  chkItalic->setChecked(attribute.style & csItalic);
  chkUnderline->setChecked(attribute.style & csUnderline);
  chkStrikeOut->setChecked(attribute.style & csStrikeOut);
  m_showing = false;
}

// Applies one edit to the current attribute in the cached scheme and hands the scheme to the
// highlighter set, then redraws the sample and the controls. Nothing is written to disk here;
// SelectHighlighter's save does that.
void TSyntaxColoursPage::Changed(const std::function<void(TColourAttribute&)>& change) {
  const Entry* entry = CurrentEntry();
  const int index = CurrentIndex();
  if (!entry || index < 0)
    return;
  TColourScheme& scheme = SchemeOf(entry->language);
  if (index >= scheme.size())
    return;
  change(scheme[index]);
  // Live: the open documents of the language change with it.
  m_highlighters.setColours(entry->language, scheme);
  UpdateSample();
  ShowAttribute();
}

void TSyntaxColoursPage::SetStyle(qint32 style) {
  Changed([style](TColourAttribute& a) { a.style = style; });
}

void TSyntaxColoursPage::SetForeground(qint32 value) {
  Changed([value](TColourAttribute& a) { a.foreground = value; });
}

void TSyntaxColoursPage::SetBackground(qint32 value) {
  Changed([value](TColourAttribute& a) { a.background = value; });
}

// A fresh lexer from the highlighter set carries the edited colours, with the sample editor as its
// parent.
void TSyntaxColoursPage::UpdateSample() {
  const Entry* entry = CurrentEntry();
  if (!entry)
    return;
  QFont font(QStringLiteral("Courier New"), 10);
  // The TypeWriter hint lets Qt pick another fixed-pitch font where Courier New is missing.
  font.setStyleHint(QFont::TypeWriter);
  QsciLexer* old = m_sample->lexer();
  m_sample->setLexer(m_highlighters.createLexer(entry->item, false, font, Qt::white, m_sample));
  // The old lexer is deleted only after setLexer has replaced it, so the editor never holds a
  // deleted one.
  delete old;
}

void TSyntaxColoursPage::SelectAttributeAt(int position) {
  const Entry* entry = CurrentEntry();
  // Only entries with offset 0 and count 0 are mapped from sample styles to list rows here.
  if (!entry || entry->offset != 0 || entry->count != 0)
    return;  // the web attributes are looked up by the web lexers
  // Scintilla gives the style number of the character at position; the first attribute whose
  // styles hold that number is selected, found by name without regard to case.
  const int style = int(m_sample->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)position));
  for (const TAttributeStyles& attribute : THighlighterSet::attributeStyles(entry->language)) {
    if (!attribute.styles.contains(style))
      continue;
    const QList<QListWidgetItem*> found =
        lbAttributes->findItems(QString::fromLatin1(attribute.name), Qt::MatchFixedString);
    if (!found.isEmpty())
      SelectAttribute(lbAttributes->row(found.first()));
    return;
  }
}

// After a confirmation the language's file is rewritten with its defaults, and the cached scheme,
// the open documents and the sample follow it.
void TSyntaxColoursPage::ResetSelectedHighlighter() {
  const Entry* entry = CurrentEntry();
  if (!entry)
    return;
  const auto answer = TMainChildForm::Dialogs().ask(
      this, QStringLiteral("Are you sure you want to reset the selected highlighter to the defaults?"),
      QMessageBox::Yes | QMessageBox::No);
  if (answer != QMessageBox::Yes)
    return;
  TColourScheme& scheme = SchemeOf(entry->language);
  const TIoOutcome written = resetColourFile(m_userFolder, entry->language, scheme, inactiveForeground());
  // On failure the error is shown, and the scheme, the documents and the sample are left as they
  // were.
  if (!written.ok()) {
    reportError(this, written.error);
    return;
  }
  const QString path = colourFilePath(m_userFolder, entry->language);
  // The reset file is read into the scheme, written back from it and read again, so the scheme
  // handed to the documents is last filled from the file as stored.
  loadColourFile(path, scheme);
  saveColourFile(path, scheme);
  loadColourFile(path, scheme);
  m_highlighters.setColours(entry->language, scheme);
  UpdateSample();
  ShowAttribute();
}

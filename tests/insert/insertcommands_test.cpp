/*
 * Checks the insert command tables against a fixture file kept with the tests. readFixture splits
 * it into bracketed sections, each a menu path or a special list. Their tab-separated rows hold
 * caption, action and texts, with <LB> and <IND> standing for a line break and the indent mark.
 * For a menu section the test walks the path through InsertLayout, collects the commands the last
 * menu runs in order, and compares each one's rowOf with its fixture row; every command must
 * appear in some section. The other tests check unique ids, that layout entries name existing
 * menus and commands, the fixed shortcuts, and the extra steps of dialog launches.
 */
#include "insert/insertcommands.h"
#include "insert/inserttexts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QSet>

using namespace kx;

// Readable failures: texts as UTF-8, line breaks and indent marks visible.
void PrintTo(const QString& text, std::ostream* out) {
  // Reverses the fixture's escapes, so a failing text prints as it is written in the fixture file.
  QString shown = text;
  shown.replace(QStringLiteral("\n"), QStringLiteral("<LB>")).replace(QChar(kIndentMark), QStringLiteral("<IND>"));
  *out << '"' << shown.toStdString() << '"';
}

namespace {

struct FixtureRow {
  QStringList fields;  // caption, action, texts...
  int line = 0;
};
struct FixtureSection {
  QString path;
  QList<FixtureRow> rows;
};

// Returns an empty list when the file cannot be opened, which the test turns into a failure.
// number counts every line of the file, blank and comment lines included, so it is the line shown
// on a failure. A header loses its first and last character, so "[a/b]" names the path a/b.
QList<FixtureSection> readFixture() {
  QFile file(QStringLiteral(KX_SOURCE_DIR "/tests/insert/data/insert_commands.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QList<FixtureSection> sections;
  int number = 0;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    ++number;
    const QString line = QString::fromUtf8(raw);
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      sections.append({line.mid(1, line.size() - 2), {}});
      continue;
    }
    QStringList fields = line.split(u'\t');
    for (QString& f : fields) f.replace(QStringLiteral("<LB>"), QStringLiteral("\n")).replace(QStringLiteral("<IND>"), QString(QChar(kIndentMark)));
    sections.last().rows.append({fields, number});
  }
  return sections;
}

// Names used in the fixture's action column. Dialog and tag-case commands add their dialog name or
// open text after a colon, so one column tells them apart.
QString actionText(const TInsertCommand& c) {
  switch (c.action) {
    case TInsertAction::Wrap: return QStringLiteral("wrap");
    case TInsertAction::Replace: return QStringLiteral("replace");
    case TInsertAction::LineWise: return QStringLiteral("line");
    case TInsertAction::DocBlock: return QStringLiteral("docblock");
    case TInsertAction::HorizontalRule: return QStringLiteral("rule");
    case TInsertAction::Dialog: return QStringLiteral("dialog:") + c.dialog;
    case TInsertAction::ImportBody: return QStringLiteral("importbody");
    case TInsertAction::PaletteColor: return QStringLiteral("palette");
    case TInsertAction::CustomColor: return QStringLiteral("custom");
    case TInsertAction::DefaultColor: return QStringLiteral("default");
    case TInsertAction::ScreenColor: return QStringLiteral("screen");
    case TInsertAction::TagCaseSelection: return QStringLiteral("casesel:") + c.open;
    case TInsertAction::TagCaseDocument: return QStringLiteral("casedoc:") + c.open;
  }
  return {};
}

// What a command's row in the fixture holds.
QStringList rowOf(const TInsertCommand& c) {
  // Only wrap, replace and line-wise commands add texts: open and close, open alone, or open,
  // close, prefix and suffix. Every other action gives caption and action alone.
  QStringList row{c.caption, actionText(c)};
  switch (c.action) {
    case TInsertAction::Wrap: row << c.open << c.close; break;
    case TInsertAction::Replace: row << c.open; break;
    case TInsertAction::LineWise: row << c.open << c.close << c.prefix << c.suffix; break;
    default: break;
  }
  return row;
}

// Linear search. It returns nullptr when no layout has that parent, which the callers assert
// against.
const TInsertLayout* layoutOf(const QString& parent) {
  for (const TInsertLayout& l : InsertLayout())
    if (l.parent == parent) return &l;
  return nullptr;
}

// The sub-menu an entry opens (">menu" or ">menu=command"), or empty.
QString subMenuOf(const QString& item) { return item.startsWith(u'>') ? item.mid(1).section(u'=', 0, 0) : QString(); }

// The commands an entry runs: a command, or the button command of a drop-down.
QString commandOf(const QString& item) {
  // "-" is a separator, and an entry starting with '#' runs nothing. ">menu=command" yields
  // command, while ">menu" alone yields empty because section 1 of a text with no '=' is empty.
  if (item == u"-" || item.startsWith(u'#')) return {};
  if (item.startsWith(u'>')) return item.section(u'=', 1, 1);
  return item;
}

}  // namespace

// The tables the program runs from, against the texts typed into the
// fixture: every menu's commands in order with what they insert, and every
// command somewhere in a menu or on a toolbar.
TEST(InsertCommandsTest, MenusInsertTheTextsOfTheFixture) {
  const QList<FixtureSection> sections = readFixture();
  ASSERT_FALSE(sections.isEmpty());
  QSet<QString> checked;
  for (const FixtureSection& section : sections) {
    SCOPED_TRACE(section.path.toStdString());
    // FormatOptions is a flat list, not a menu. Its rows compare one to one in order, each as
    // entry, "wrap", open, close.
    if (section.path == u"FormatOptions") {
      ASSERT_EQ(FormatOptions().size(), section.rows.size());
      for (qsizetype i = 0; i < section.rows.size(); ++i) {
        const TFormatOption& o = FormatOptions()[i];
        EXPECT_EQ((QStringList{o.entry, "wrap", o.open, o.close}), section.rows[i].fields)
            << "line " << section.rows[i].line;
      }
      continue;
    }
    // A hint row's first field, minus its first character, names the command btn_phpdoc_ plus that
    // rest, and its third field is the expected hint.
    if (section.path == u"PhpDocHints") {
      for (const FixtureRow& row : section.rows) {
        const TInsertCommand* c = FindInsertCommand(QStringLiteral("btn_phpdoc_") + row.fields[0].mid(1));
        ASSERT_NE(c, nullptr) << "line " << row.line;
        EXPECT_EQ(c->hint, row.fields[2]) << "line " << row.line;
      }
      continue;
    }
    const QStringList path = section.path.split(u'/');
    // Each step of the path must be a sub-menu entry of the step before it. The first step is only
    // looked up as a layout.
    for (qsizetype i = 1; i < path.size(); ++i) {
      const TInsertLayout* parent = layoutOf(path[i - 1]);
      ASSERT_NE(parent, nullptr) << path[i - 1].toStdString();
      bool found = false;
      for (const QString& item : parent->items) found = found || subMenuOf(item) == path[i];
      EXPECT_TRUE(found) << path[i].toStdString() << " is not in " << path[i - 1].toStdString();
    }
    const TInsertLayout* layout = layoutOf(path.last());
    ASSERT_NE(layout, nullptr);
    QList<const TInsertCommand*> commands;
    // Separators and entries without a command are skipped, so the fixture rows line up with
    // commands alone. A drop-down entry counts by its button command.
    for (const QString& item : layout->items) {
      const QString id = commandOf(item);
      if (id.isEmpty()) continue;
      const TInsertCommand* c = FindInsertCommand(id);
      ASSERT_NE(c, nullptr) << id.toStdString();
      commands << c;
    }
    ASSERT_EQ(commands.size(), section.rows.size());
    for (qsizetype i = 0; i < commands.size(); ++i) {
      QStringList expected = section.rows[i].fields;
      EXPECT_EQ(rowOf(*commands[i]), expected) << "line " << section.rows[i].line << ": " << commands[i]->id.toStdString();
      checked.insert(commands[i]->id);
    }
  }
  // A command reached through no section fails here, so each command needs a fixture row.
  for (const TInsertCommand& c : InsertCommands()) EXPECT_TRUE(checked.contains(c.id)) << c.id.toStdString();
}

// Ids are unique, every entry of the layout names something that exists,
// and the shortcuts the commands have always had.
TEST(InsertCommandsTest, LayoutAndIdsHoldTogether) {
  QSet<QString> ids;
  for (const TInsertCommand& c : InsertCommands()) {
    EXPECT_FALSE(ids.contains(c.id)) << c.id.toStdString();
    ids.insert(c.id);
  }
  QSet<QString> menus;
  for (const TInsertMenu& m : InsertMenus()) menus.insert(m.id);
  for (const TInsertLayout& l : InsertLayout()) {
    for (const QString& item : l.items) {
      if (const QString sub = subMenuOf(item); !sub.isEmpty()) EXPECT_TRUE(menus.contains(sub)) << sub.toStdString();
      if (const QString id = commandOf(item); !id.isEmpty()) EXPECT_TRUE(ids.contains(id)) << id.toStdString();
    }
  }
  // Only these four ids have a shortcut. keys.value gives an empty text for any other id, so every
  // other command must have none.
  const QHash<QString, QString> keys = {
      {"aBold", "Ctrl+B"}, {"aItalic", "Ctrl+I"}, {"aUnderline", "Ctrl+U"}, {"aBreakLine", "Alt+Return"}};
  for (const TInsertCommand& c : InsertCommands()) EXPECT_EQ(c.shortcut, keys.value(c.id)) << c.id.toStdString();
}

// The extra steps of the dialog commands.
TEST(InsertCommandsTest, DialogLaunchesCarryTheirExtraSteps) {
  struct Case {
    const char* id;
    TDialogLaunch::Selection selection;
    const char* caption;
    const char* preset;
    bool modeless;
  };
  using S = TDialogLaunch::Selection;
  // For each case the launch must keep the command's dialog and carry the listed selection source,
  // window caption, preset control and modeless flag. Only the meta dialog opens modeless.
  const Case cases[] = {
      {"aHyperlink", S::Description, "", "", false},     {"TBXItem21", S::MemoSelect, "", "", false},
      {"aFont", S::FontHolder, "", "", false},           {"aMeta", S::None, "", "", true},
      {"aFormPushButton", S::None, "Push Button", "chk_button", false},
      {"aFormSubmit", S::None, "Submit Button", "chk_submit", false},
      {"aFormReset", S::None, "Reset Button", "chk_reset", false},
      {"aTable", S::None, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const TInsertCommand* command = FindInsertCommand(QString::fromLatin1(c.id));
    ASSERT_NE(command, nullptr);
    const TDialogLaunch launch = DialogLaunchOf(*command);
    EXPECT_EQ(launch.dialog, command->dialog);
    EXPECT_EQ(launch.selection, c.selection);
    EXPECT_EQ(launch.windowCaption, QString::fromLatin1(c.caption));
    EXPECT_EQ(launch.preset, QString::fromLatin1(c.preset));
    EXPECT_EQ(launch.modeless, c.modeless);
  }
}

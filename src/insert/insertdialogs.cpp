/*
 * Maps dialog class names to their makers and wires each dialog command to open its dialog on the
 * active document. The maker table is filled once from the four units of dialogs. showDialog
 * builds a TDialogContext from the settings and the request, creates the dialog, applies the
 * launch's caption and preset, and routes the dialog's results through deliver into the main
 * window's insertion calls. RegisterInsertDialogs gives each distinct dialog class one handler,
 * and handles the colours dialog and the date and time command apart.
 */
#include "insert/insertdialogs.h"

#include "documents/mainservices.h"
#include "insert/insertregistration.h"
#include "platform/commands/commandregistry.h"

#include <QAbstractButton>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>

namespace kx {

namespace {

const TDialogMakers& makers() {
  // The static is built once, so the four Add functions run only on the first lookup.
  static const TDialogMakers all = [] {
    TDialogMakers m;
    AddHtmlDialogs(m);
    AddFormDialogs(m);
    AddFurtherDialogs(m);
    AddCssDialogs(m);
    return m;
  }();
  return all;
}

void deliver(IMainServices& services, const QString& indent, const TDialogResult& result) {
  switch (result.channel) {
    case TDialogResult::Channel::Memo: services.MemoInsert(result.text); break;
    case TDialogResult::Channel::Wrap:
      // Only Wrap expands the indent marks; Memo and CaretMarker texts go in as they are.
      services.WrapSelection(ExpandIndent(result.text, indent), ExpandIndent(result.close, indent));
      break;
    case TDialogResult::Channel::CaretMarker: services.InsertWithCaretMarker(result.text); break;
    case TDialogResult::Channel::None: break;
  }
}

// Makes the dialog fresh, fills what the command hands it and shows it:
// modally, or (the meta dialog) left open beside the editor.
void showDialog(IMainServices& services, const QString& indent, const QString& dialogClass,
                const TInsertDialogRequest& request) {
  TDialogContext context;
  bool ok = false;
  // A setting that is not a number gives index 1, the same fallback the insert controller's
  // htmlVersion uses.
  const int version = services.Setting(QStringLiteral("cbVersionHTML")).toInt(&ok);
  context.htmlVersion = ok ? version : 1;
  context.applicationTitle = services.ApplicationTitle();
  context.selectedText = request.selectedText;
  IMainServices* s = &services;
  context.shellOpen = [s](const QString& address) { return s->ShellOpen(address); };
  TInsertDialog* dialog = CreateInsertDialog(dialogClass, context, services.MainWindow());
  // An unknown class name makes no dialog, and nothing is shown.
  if (!dialog) return;
  if (!request.launch.windowCaption.isEmpty()) dialog->SetCaption(request.launch.windowCaption);
  if (!request.launch.preset.isEmpty())
    if (auto* preset = dialog->findChild<QAbstractButton*>(request.launch.preset)) preset->setChecked(true);
  // The indent text is captured by value; it was read once, when the commands were registered.
  dialog->SetHandOver([s, indent](const TDialogResult& result) { deliver(*s, indent, result); });
  if (request.launch.modeless) {
    // A modeless dialog deletes itself when closed, and this returns at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return;
  }
  // If the dialog is destroyed during exec, for example with its parent, the guard becomes null
  // and the delete does nothing.
  QPointer<TInsertDialog> guard = dialog;
  dialog->exec();
  delete guard;
}

}  // namespace

TInsertDialog* NewInsertDialog(const QString& className, const QString& caption, QWidget* parent) {
  auto* dialog = new TInsertDialog(caption, parent);
  dialog->setObjectName(className);
  return dialog;
}

TDialogBuilder MemoBuilder(std::function<QString(const TDialogFields&)> build) {
  // Every result goes to the Memo channel, so Ok always inserts and closes.
  return [build = std::move(build)](const TDialogFields& fields) { return TDialogResult::Memo(build(fields)); };
}

std::function<bool(const QString&)> PictureLoader(QLineEdit* width, QLineEdit* height, QLabel* preview) {
  return [=](const QString& path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    // Returning false makes the browse button leave the edit as it was.
    if (image.isNull()) return false;
    width->setText(QString::number(image.width()));
    height->setText(QString::number(image.height()));
    preview->setPixmap(QPixmap::fromImage(image));
    // The label takes the image's full size, so the scroll area can scroll over a picture larger
    // than the page.
    preview->resize(image.size());
    return true;
  };
}

QLabel* AddPreviewPage(TInsertDialog* dialog, const QString& caption) {
  auto* area = new QScrollArea;
  auto* preview = new QLabel;
  preview->setObjectName(QStringLiteral("Preview"));
  area->setWidget(preview);
  area->setAlignment(Qt::AlignCenter);
  dialog->Pages()->addTab(area, caption);
  return preview;
}

TInsertDialog* CreateInsertDialog(const QString& dialogClass, const TDialogContext& context, QWidget* parent) {
  // value gives an empty function for an unknown name, and so a null dialog.
  const TDialogMaker maker = makers().value(dialogClass);
  return maker ? maker(context, parent) : nullptr;
}

// QHash keys come in no particular order.
QStringList InsertDialogClasses() { return makers().keys(); }

void RegisterInsertDialogs(TCommandRegistry& registry, IMainServices& services) {
  const QString indent = ReadInsertIndentText(services);
  IMainServices* s = &services;
  QStringList provided;
  for (const TInsertCommand& c : InsertCommands()) {
    // Several commands may open the same dialog. One ProvideInsertDialog call per class is enough,
    // because it wires every command of that class.
    if (c.action != TInsertAction::Dialog || provided.contains(c.dialog)) continue;
    provided << c.dialog;
    const QString dialogClass = c.dialog;
    if (dialogClass == u"Tdlg_colors") {
      // More Colors: the picker's value text goes in at the caret.
      ProvideInsertDialog(registry, services, dialogClass, [s](const TInsertDialogRequest&) {
        // With no active document nothing is asked or inserted.
        if (!s->ActiveDocument()) return;
        if (const std::optional<QString> value = InsertDialogPrompts().pickColor(s->MainWindow()))
          s->MemoInsert(*value);
      });
      continue;
    }
    ProvideInsertDialog(registry, services, dialogClass, [s, indent, dialogClass](const TInsertDialogRequest& request) {
      if (s->ActiveDocument()) showDialog(*s, indent, dialogClass, request);
    });
  }

  // Tools > "Date and Time...": its place in the menu is the main window's.
  TCommand& dateTime = registry.Command(QStringLiteral("aDateTime"));
  // Caption and category are set only when the main window declared none; the scope is set either
  // way.
  if (dateTime.Caption().isEmpty()) dateTime.SetCaption(QStringLiteral("Date and Time...")).SetCategory(QStringLiteral("Tools"));
  dateTime.SetScope(TCommandScope::Document);
  dateTime.SetHandler([s, indent] {
    // An empty request: the default launch and no selected text.
    if (s->ActiveDocument()) showDialog(*s, indent, QStringLiteral("Tdlg_datetime"), {});
  });
}

}  // namespace kx

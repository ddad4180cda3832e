// Developer tool: the completion list at a position of a file, as the
// editor would show it after the completion shortcut, and what accepting
// its first proposal writes.
//
//   kestrix-complete [--project DIR] FILE LINE:COL
//
// Prints one proposal per line as "KIND NAME" in list order, then
// "accept: LINE:COL" and the lines from the caret's line to the new caret
// with "|" at the caret. The catalogue is read from KESTRIX_DATA_DIR (the
// source tree's data folder by default).

#include "codeintel/codecompletion.h"
#include "codeintel/codemanager.h"
#include "codeintel/codetexteditor.h"
#include "lexer/webLexMatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: kestrix-complete [--project DIR] FILE LINE:COL\n");
    return 2;
}

// The word printed for each proposal's image; any image not listed prints "item".
const char *KindName(TCodeCompletionImage image)
{
    switch (image) {
    case cciHtmlOpenTag: return "tag";
    case cciHtmlCloseTag: return "closetag";
    case cciHtmlSpecialEntity: return "entity";
    case cciHtmlAttribute: return "attribute";
    case cciHtmlTemplate: return "template";
    case cciCssProperty: return "property";
    case cciCssPropertyValue: return "value";
    case cciPhpVariable: return "variable";
    case cciPhpConstant: return "constant";
    case cciPhpFunction: return "function";
    case cciPhpClass: return "class";
    case cciPhpInterface: return "interface";
    case cciPhpKeyword: return "keyword";
    default: return "item";
    }
}

// Takes the list the completion shows.
class ToolPopup : public TCodeCompletionPopup {
public:
    bool Visible() const override { return false; }
    // Records the provider and sets Done, which ends main's wait for the list.
    void ShowList(TCodeInsight &provider) override
    {
        Shown = &provider;
        Done = true;
    }
    void CloseList() override {}
    void SetDescription(const QString &text) override { Description = text; }
    TCodeInsight *Shown = nullptr;
    bool Done = false;
    QString Description;
};

// Used as the project scan's file filter. The suffix is lowercased first, so "PHP" matches too.
bool IsPhpFile(const QString &name)
{
    static const QStringList suffixes{QStringLiteral("php"), QStringLiteral("inc"), QStringLiteral("php3"),
                                      QStringLiteral("php4"), QStringLiteral("php5"), QStringLiteral("phtml")};
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString project, path;
    int line = 0, column = 0;
    const QStringList args = app.arguments();
    // The first argument that does not start with '-' is the file; every other argument must read
    // as LINE:COL or the tool prints usage. A "--project" with no value falls through to that
    // sscanf and fails.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--project" && i + 1 < args.size()) {
            project = args[++i];
        } else if (path.isEmpty() && !args[i].startsWith(u'-')) {
            path = args[i];
        } else if (std::sscanf(args[i].toUtf8().constData(), "%d:%d", &line, &column) != 2) {
            return Usage();
        }
    }
    if (path.isEmpty() || line < 1 || column < 1)
        return Usage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kestrix-complete: cannot read '%s'\n", qPrintable(path));
        return 1;
    }
    // The canonical path is the name under which the file is registered with the manager.
    const QString fileName = QFileInfo(path).canonicalFilePath();

    TWebLexCodeManager manager;
    const QString data = qEnvironmentVariable("KESTRIX_DATA_DIR", QStringLiteral(KX_SOURCE_DIR "/data"));
    manager.CatalogueFile = data + QStringLiteral("/") + QLatin1String(PhpCatalogueFileName);
    manager.SetWaitAfterFileChange(0);
    TCodeCompletion completion(manager);
    ToolPopup popup;
    completion.SetPopup(&popup);

    // Runs Qt events and the manager's waiting calls until it is idle, giving up silently after
    // 600000 ms (ten minutes).
    auto waitIdle = [&] {
        QElapsedTimer timer;
        timer.start();
        while (manager.Working() && timer.elapsed() < 600000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            manager.ServeCalls();
        }
    };
    // The project is loaded and parsed before the file is added, so its declarations are there
    // when completion runs.
    if (!project.isEmpty()) {
        TCodeProjectScan scan;
        scan.RootFolder = project;
        scan.MatchFile = IsPhpFile;
        manager.LoadProject(scan);
        waitIdle();
    }

    // Only a .css suffix gets the Css lexer class; every other file, PHP included, is edited with
    // the Html class.
    const bool css = QFileInfo(path).suffix().compare(QLatin1String("css"), Qt::CaseInsensitive) == 0;
    TCodeTextEditor editor(css ? kx::lexer::TWebLexClass::Css : kx::lexer::TWebLexClass::Html);
    editor.SetText(QString::fromUtf8(file.readAll()));
    editor.SetCaret({column, line});
    manager.AddFile(fileName);
    manager.SetFileEditor(fileName, &editor);
    manager.SetActiveEditor(&editor);
    waitIdle();

    if (!completion.OpenCompletion(&editor, CompletionTriggerShortcut, true)) {
        std::printf("no completion here\n");
        return 0;
    }
    // The list can arrive after OpenCompletion returns, so the tool pumps for up to 60 s until
    // ShowList has run.
    QElapsedTimer timer;
    timer.start();
    while (!popup.Done && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        manager.ServeCalls();
    }
    TCodeInsight *provider = popup.Shown;
    if (!popup.Description.isEmpty())
        std::printf("description: %s\n", qPrintable(popup.Description));
    if (!provider || provider->Count() == 0) {
        std::printf("no proposals\n");
        return 0;
    }
    // Lists the filtered proposals. A "\r\n" inside a name is printed as a literal \n, so each
    // proposal stays on one output line.
    for (int i = 0; i < provider->FilteredCount(); ++i) {
        QString name = provider->GetFilteredItemText(i);
        name.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
        std::printf("%s %s\n", KindName(provider->GetItemImage(i)), name.toUtf8().constData());
    }
    if (provider->FilteredCount() == 0)
        return 0;
    // Accepting the first filtered proposal writes it into the editor and moves the caret, which
    // is read back next.
    provider->Accept(0);
    const TCodePosition caret = editor.Caret();
    std::printf("accept: %d:%d\n", caret.Line, caret.Column);
    // Starts at the smaller of the requested line and the new caret line, so a proposal spanning
    // several lines is printed whole. The '|' goes at the caret's column.
    for (int y = std::min(line, caret.Line); y <= caret.Line; ++y) {
        QString text = editor.LineText(y);
        if (y == caret.Line)
            text.insert(caret.Column - 1, u'|');
        std::printf("%s\n", text.toUtf8().constData());
    }
    // Only PHP providers have their completion items released through the manager before exit.
    if (provider->ProviderKind == TCodeInsight::pkPhp)
        manager.ReleaseCompletionItems();
    return 0;
}

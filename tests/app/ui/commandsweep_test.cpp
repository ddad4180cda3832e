// Every command of the main window at once: which keys two owners claim
// wherever the focus may be, which menu and toolbar items run nothing, and
// whether triggering each command once keeps the program alive.

#include "common/qtapplication.h"
#include "mainformhome.h"

#include "app/ui/mainform.h"
#include "app/ui/shellchrome.h"
#include "app/ui/toolpanel.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "platform/commands/commandregistry.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPointer>
#include <QShortcut>
#include <QShortcutEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The embedded browser, which the preview commands load, wants shared GL
// contexts set before the application exists, as the program sets them.
class TSweepApplication : public kxtest::QtApplicationEnvironment
{
public:
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        kxtest::QtApplicationEnvironment::SetUp();
    }
};

const auto *const kApp = ::testing::AddGlobalTestEnvironment(new TSweepApplication);

// Takes the addresses the program hands to the desktop, so no browser or
// mail program starts.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl &url) { urls << url; }
};

// Rejects every modal dialog and closes every pop-up menu as soon as it is
// up, the way a user presses Escape.
class TDialogCloser
{
public:
    TDialogCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Tick(); });
        m_timer.start();
    }
    QStringList seen;

private:
    void Tick()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen << QString::fromLatin1(modal->metaObject()->className()) + ": " + modal->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            seen.last() += " | " + box->text().left(200).replace('\n', ' ');
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->escapeButton())
            box->escapeButton()->click();
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    QTimer m_timer;
};

// Ends the run, naming the command, when one does not return: a hang would
// otherwise only show as the test's time-out.
class THangWatch
{
public:
    THangWatch()
        : m_thread([this] { Run(); })
    {
    }
    ~THangWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void Arm(const QString &what, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        std::lock_guard lock(m_mutex);
        m_what = what.toStdString();
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_armed = true;
    }
    void Disarm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(200));
            if (m_armed && std::chrono::steady_clock::now() > m_deadline) {
                std::fprintf(stderr, "HANG: %s did not return\n", m_what.c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_what;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_stop = false;
    std::thread m_thread;
};

// Records which object a key reaches as a shortcut, and whether Qt found
// it ambiguous; eats the shortcut and the key so nothing runs.
class TShortcutProbe : public QObject
{
public:
    struct Hit
    {
        QObject *owner = nullptr;
        bool ambiguous = false;
    };
    QList<Hit> hits;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut:
            hits << Hit{watched, static_cast<QShortcutEvent *>(event)->isAmbiguous()};
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
        }
    }
};

// Whether anything listens to a signal of an object.
struct TSignalPeek : QObject
{
    static bool Connected(const QObject *object, const char *signal)
    {
        return static_cast<const TSignalPeek *>(object)->receivers(signal) > 0;
    }
};

// An item of a panel, pop-up or toolbar that no code hears when clicked.
bool RunsNothing(QAction *action)
{
    if (action->isSeparator() || action->menu() || !action->isVisible() || action->isCheckable() ||
        qobject_cast<QWidgetAction *>(action))
        return false;
    if (TSignalPeek::Connected(action, SIGNAL(triggered(bool))) || TSignalPeek::Connected(action, SIGNAL(triggered())))
        return false;
    if (action->actionGroup() && TSignalPeek::Connected(action->actionGroup(), SIGNAL(triggered(QAction *))))
        return false;
    for (QObject *object : action->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(object); menu && TSignalPeek::Connected(menu, SIGNAL(triggered(QAction *))))
            return false;
        if (auto *bar = qobject_cast<QToolBar *>(object); bar && TSignalPeek::Connected(bar, SIGNAL(actionTriggered(QAction *))))
            return false;
    }
    return true;
}

QString Describe(QObject *object)
{
    if (auto *action = qobject_cast<QAction *>(object))
        return action->objectName() + " \"" + action->text() + "\"";
    if (auto *shortcut = qobject_cast<QShortcut *>(object))
        return "shortcut of " + QString::fromLatin1(shortcut->parent()->metaObject()->className()) + " " +
               shortcut->parent()->objectName();
    return QString::fromLatin1(object->metaObject()->className()) + " " + object->objectName();
}

class CommandSweepTest : public ::testing::Test, protected kxtest::MainFormHome
{
protected:
    void SetUp() override
    {
        EnterHome();
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
        // Nothing leaves the machine: every connection goes to a closed port.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", 9));
        for (const char *scheme : {"http", "https", "file", "ftp", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls, "Open");
        form = std::make_unique<TMainForm>(nullptr, QStringList());
        form->show();
        ASSERT_TRUE(form->StartupDone());
        registry = &form->Commands();
        // No outside program starts: each one is looked for where none is.
        for (const char *setting : {"editDebugPathPHPInterpreter", "edt_tidy", "edtSvnPath", "edt_browser_firefox",
                                    "edt_browser_ie", "edt_browser_netscape", "edt_browser_opera",
                                    "edt_browser_safari"})
            form->SetSetting(QString::fromLatin1(setting), files.path() + "/missing/program");
        form->SetSetting("rb_phpmanual_display_external", false);
    }

    void TearDown() override
    {
        for (const char *scheme : {"http", "https", "file", "ftp", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        QNetworkProxy::setApplicationProxy(QNetworkProxy::DefaultProxy);
        if (form) {
            for (TMainChildForm *child : form->DocumentWindows())
                child->EditMemo()->setModified(false);
            form->close();
            form.reset();
        }
    }

    TMainChildForm *Open(const QString &name, const QByteArray &content)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        EXPECT_TRUE(form->OpenDocument(file.fileName(), QFileInfo(file).suffix(), false));
        QCoreApplication::processEvents();
        return form->ActiveChild();
    }

    // Every key sequence anything in the program's windows carries.
    QList<QKeySequence> AllKeys() const
    {
        std::set<QString> seen;
        QList<QKeySequence> keys;
        auto add = [&](const QKeySequence &key) {
            if (!key.isEmpty() && seen.insert(key.toString()).second)
                keys << key;
        };
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (QAction *action : top->findChildren<QAction *>())
                for (const QKeySequence &key : action->shortcuts())
                    add(key);
            for (QShortcut *shortcut : top->findChildren<QShortcut *>())
                for (const QKeySequence &key : shortcut->keys())
                    add(key);
        }
        for (TCommand *command : registry->Commands())
            add(command->Shortcut());
        // The mnemonics of menus and buttons, which Qt treats as shortcuts too.
        for (char c = 'A'; c <= 'Z'; ++c)
            add(QKeySequence(Qt::ALT | Qt::Key(c)));
        for (char c = '0'; c <= '9'; ++c)
            add(QKeySequence(Qt::ALT | Qt::Key(c)));
        return keys;
    }

    // Types each key into `focus` and lists the keys Qt found two owners
    // for there.
    QStringList ClashesAt(QWidget *focus, const QString &place)
    {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        focus->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        EXPECT_TRUE(focus->hasFocus() || focus->isAncestorOf(QApplication::focusWidget()))
            << place.toStdString() << " did not take the focus";
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : focus;
        QStringList clashes;
        TShortcutProbe probe;
        qApp->installEventFilter(&probe);
        for (const QKeySequence &key : AllKeys()) {
            probe.hits.clear();
            for (int i = 0; i < key.count(); ++i)
                QTest::keyClick(target, key[i].key(), key[i].keyboardModifiers());
            bool ambiguous = false;
            for (const TShortcutProbe::Hit &hit : probe.hits)
                ambiguous = ambiguous || hit.ambiguous;
            // Two shown menus on one letter are Qt's to cycle through; a
            // command's key among them, or a hidden menu, is lost.
            if (ambiguous && (!OwnersOf(key).isEmpty() || HiddenMenuTakes(key)))
                clashes << place + ": " + key.toString() + " -> " + (OwnersOf(key) + MenusOf(key)).join(", ");
            // The editor takes the keys it binds before any shortcut; one
            // that does something else than the command on that key hides it.
            if (probe.hits.isEmpty() && !OwnersOf(key).isEmpty())
                if (auto *editor = qobject_cast<QsciScintilla *>(target); editor && key.count() == 1)
                    if (const QsciCommand *own = editor->standardCommands()->boundTo(key[0].toCombined());
                        own && !SameAsACommand(own->command()))
                        clashes << place + ": " + key.toString() + " -> the editor's \"" + own->description() +
                                       "\" before " + OwnersOf(key).join(", ");
        }
        qApp->removeEventFilter(&probe);
        return clashes;
    }

    // The enabled owners of a key, for the failure message.
    QStringList OwnersOf(const QKeySequence &key) const
    {
        QStringList owners;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (QAction *action : top->findChildren<QAction *>())
                if (action->isEnabled() && action->shortcuts().contains(key))
                    owners << Describe(action);
            for (QShortcut *shortcut : top->findChildren<QShortcut *>())
                if (shortcut->isEnabled() && shortcut->keys().contains(key))
                    owners << Describe(shortcut);
        }
        owners.removeDuplicates();
        return owners;
    }

    // The editor's own commands that do what the program's command on the
    // same key does.
    static bool SameAsACommand(QsciCommand::Command command)
    {
        switch (command) {
        case QsciCommand::Undo:
        case QsciCommand::Redo:
        case QsciCommand::SelectionCut:
        case QsciCommand::SelectionCopy:
        case QsciCommand::Paste:
        case QsciCommand::SelectAll:
            return true;
        default:
            return false;
        }
    }

    // The menus of the menu bar that answer this key.
    QStringList MenusOf(const QKeySequence &key) const
    {
        QStringList menus;
        for (QAction *menu : form->menuBar()->actions())
            if (QKeySequence::mnemonic(menu->text()) == key)
                menus << (menu->isVisible() ? "menu \"" : "hidden menu \"") + menu->text() + "\"";
        return menus;
    }

    // Whether a hidden menu of the menu bar answers this key.
    bool HiddenMenuTakes(const QKeySequence &key) const
    {
        for (QAction *menu : form->menuBar()->actions())
            if (!menu->isVisible() && QKeySequence::mnemonic(menu->text()) == key)
                return true;
        return false;
    }

    // Where the keys of a panel go: its first list or text field that takes
    // the focus, else its first button or tab that does.
    static QWidget *FocusTarget(QWidget *root)
    {
        QWidget *first = (root->focusPolicy() & Qt::TabFocus) ? root : nullptr;
        for (QWidget *child : root->findChildren<QWidget *>()) {
            if (!child->isVisible() || !child->isEnabled() || !(child->focusPolicy() & Qt::TabFocus))
                continue;
            if (qobject_cast<QAbstractScrollArea *>(child) || qobject_cast<QLineEdit *>(child))
                return child;
            if (!first)
                first = child;
        }
        return first ? first : root;
    }

    // Closes what a command left open beside the main window.
    void CloseStrayWindows()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != form.get() && top->isVisible() && !qobject_cast<QDockWidget *>(top) &&
                !qobject_cast<QMenu *>(top))
                top->close();
        QCoreApplication::processEvents();
    }

    QTemporaryDir files;
    TUrlCatcher urls;
    std::unique_ptr<TMainForm> form;
    TCommandRegistry *registry = nullptr;
};

// Qt runs neither of two shortcuts on one key; every place the focus can be
// with a PHP and an HTML document open, each panel and tool page shown, has
// at most one owner per key.
TEST_F(CommandSweepTest, NoKeyHasTwoOwnersWhereverTheFocusIs)
{
    EXPECT_TRUE(registry->ShortcutConflicts().isEmpty()) << registry->ShortcutConflicts().join("; ").toStdString();
    TMainChildForm *html = Open("page.html", "<html><body><p>x</p></body></html>\n");
    TMainChildForm *php = Open("keys.php", "<?php\nfunction f() { return 1; }\n");
    ASSERT_TRUE(html && php);
    // Edited, with a selection and two documents, so that as many commands
    // as can be are enabled.
    for (TMainChildForm *child : {html, php}) {
        child->EditMemo()->insertText("\n");
        child->EditMemo()->scintilla()->setSelection(0, 0, 0, 3);
        form->ActivateDocument(child);
        QCoreApplication::processEvents();
    }
    QStringList clashes;
    clashes << ClashesAt(php->EditMemo()->scintilla(), "PHP editor");
    form->ActivateDocument(html);
    clashes << ClashesAt(html->EditMemo()->scintilla(), "HTML editor");
    form->ActivateDocument(php);
    for (TPanelDecl *panel : registry->Panels()) {
        form->ShowPanel(panel->id);
        QWidget *content = form->PanelContent(panel->id);
        if (!content || !content->isVisible())
            continue;
        clashes << ClashesAt(FocusTarget(content), panel->id);
    }
    for (TToolPageDecl *page : registry->ToolPages()) {
        form->ShowToolPage(page->id);
        QCoreApplication::processEvents();
        TToolPanel *tools = form->Chrome().ToolPanel();
        if (QWidget *content = tools ? tools->PageContent(tools->ActivePage()) : nullptr)
            clashes << ClashesAt(FocusTarget(content), page->id);
    }
    // The boxes of the toolbars (search text, class and function lists, fonts).
    for (const TToolbarDecl &toolbar : registry->Toolbars())
        for (const TEntry &entry : registry->ToolbarEntries(toolbar.id))
            if (entry.kind == TEntry::Kind::Widget)
                for (QWidget *box : registry->BuiltWidgets(entry.id))
                    if (box && box->isVisible() && box->isEnabled())
                        clashes << ClashesAt(FocusTarget(box), entry.id);
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n").toStdString();
}

// The program's keys reach their commands from the editor, where the editor
// control binds the same keys to something else.
TEST_F(CommandSweepTest, CommandKeysComeBeforeTheEditorsOwn)
{
    struct Case
    {
        const char *name;
        QKeyCombination key;
        const char *expected;
    };
    const Case cases[] = {
        {"comment", Qt::CTRL | Qt::Key_L, "<?php\n//abc();\n"},       // not the line cut away
        {"uncomment", Qt::CTRL | Qt::SHIFT | Qt::Key_L, "<?php\nabc();\n"},  // not the line deleted
        {"underline", Qt::CTRL | Qt::Key_U, "<?php\n<u>abc</u>();\n"},  // not lower case
        {"declaration", Qt::CTRL | Qt::Key_D, "<?php\nabc();\n"},        // not duplicated
    };
    for (const Case &c : cases) {
        TMainChildForm *doc = Open(QStringLiteral("%1.php").arg(c.name),
                                   QByteArray(c.name) == "uncomment" ? "<?php\n//abc();\n" : "<?php\nabc();\n");
        ASSERT_TRUE(doc);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QsciScintilla *editor = doc->EditMemo()->scintilla();
        editor->setFocus();
        editor->setSelection(1, 0, 1, 3);
        QCoreApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), c.key.key(), c.key.keyboardModifiers());
        QCoreApplication::processEvents();
        EXPECT_EQ(editor->text().toStdString(), c.expected) << c.name;
        doc->EditMemo()->setModified(false);
    }
}

// A menu or toolbar item that is shown runs something: each command in the
// visible menus and toolbars has a handler.
TEST_F(CommandSweepTest, EveryVisibleItemHasAHandler)
{
    std::set<QString> unbound;
    std::set<QString> visited;
    std::function<void(const QString &)> walkMenu = [&](const QString &menu) {
        if (!visited.insert(menu).second)
            return;
        for (const TEntry &entry : registry->MenuEntries(menu)) {
            if (!registry->IsShown(menu, entry))
                continue;
            if (entry.kind == TEntry::Kind::SubMenu)
                walkMenu(entry.id);
            else if (entry.kind == TEntry::Kind::Command) {
                TCommand *command = registry->Find(entry.id);
                if (command && command->IsVisible() && !command->HasHandler())
                    unbound.insert(menu + " / " + entry.id);
            }
        }
    };
    walkMenu(TCommandRegistry::MenuBar);
    for (const TToolbarDecl &toolbar : registry->Toolbars())
        for (const TEntry &entry : registry->ToolbarEntries(toolbar.id)) {
            if (!registry->IsShown(toolbar.id, entry))
                continue;
            if (entry.kind == TEntry::Kind::SubMenu) {
                walkMenu(entry.id);
                if (!entry.command.isEmpty())
                    if (TCommand *command = registry->Find(entry.command); command && !command->HasHandler())
                        unbound.insert(toolbar.id + " / " + entry.command);
            } else if (entry.kind == TEntry::Kind::Command) {
                TCommand *command = registry->Find(entry.id);
                if (command && command->IsVisible() && !command->HasHandler())
                    unbound.insert(toolbar.id + " / " + entry.id);
            }
        }
    // Items the panels, pop-ups and document windows make themselves.
    Open("items.php", "<?php\n");
    for (TPanelDecl *panel : registry->Panels())
        form->ShowPanel(panel->id);
    for (TToolPageDecl *page : registry->ToolPages())
        form->ShowToolPage(page->id);
    QCoreApplication::processEvents();
    for (QAction *action : form->findChildren<QAction *>()) {
        TCommand *command = registry->Find(action->objectName());
        if (command && command->Action() == action)
            continue;
        if (RunsNothing(action))
            unbound.insert("item " + action->objectName() + " \"" + action->text() + "\" of " +
                           (action->parent() ? QString::fromLatin1(action->parent()->metaObject()->className()) + " " +
                                                   action->parent()->objectName()
                                             : QString()));
    }
    QStringList list(unbound.begin(), unbound.end());
    EXPECT_TRUE(list.isEmpty()) << list.join("\n").toStdString();
}

// Each enabled command once, with a PHP document open and every dialog
// answered with Escape: the program neither crashes nor hangs.
TEST_F(CommandSweepTest, EveryCommandRunsOnceWithoutCrashOrHang)
{
    // Leaving the program would end the sweep. The update check and the
    // web pages run, but reach only the closed proxy port.
    const std::set<QString> skipped = {QStringLiteral("aExit")};
    THangWatch watch;
    TDialogCloser closer;
    const QByteArray text = "<?php\n// TODO: sweep\nclass A { function f($x) { return $x + 1; } }\n"
                            "$a = new A();\necho $a->f(2);\n?>\n<p>end</p>\n";
    QStringList ran;
    QPointer<TMainChildForm> php;
    for (TCommand *command : registry->Commands()) {
        if (skipped.count(command->Id()))
            continue;
        // The commands before may have closed it or opened others.
        if (!php) {
            watch.Arm("opening the document again before " + command->Id());
            php = Open(QStringLiteral("sweep%1.php").arg(ran.size()), text);
            watch.Disarm();
        }
        ASSERT_TRUE(php);
        form->ActivateDocument(php);
        php->EditMemo()->scintilla()->setFocus();
        // Edited and with a selection, so that Save and the selection
        // commands are enabled too.
        php->EditMemo()->scintilla()->setCursorPosition(1, 0);
        php->EditMemo()->insertText("\n");
        php->EditMemo()->scintilla()->setSelection(2, 0, 2, 5);
        QCoreApplication::processEvents();
        if (!command->IsEnabled())
            continue;
        watch.Arm(command->Id());
        command->Trigger();
        QCoreApplication::processEvents();
        CloseStrayWindows();
        watch.Disarm();
        ran << command->Id();
        // Keep what the commands changed from asking, and the documents
        // they opened from slowing the rest down.
        for (TMainChildForm *child : form->DocumentWindows()) {
            child->EditMemo()->setModified(false);
            if (child != php)
                child->close();
        }
    }
    watch.Arm("closing the main window");
    form->close();
    form.reset();
    watch.Disarm();
    EXPECT_GT(ran.size(), 100);
    // The dialogs really came up and were answered.
    EXPECT_GT(closer.seen.size(), 50);
}

} // namespace

#include "commandsweep_test.moc"

/*
 * Shows the stored database connections as named icons and runs the page's commands on them. Every
 * change goes through m_lists.Databases() (add, replace, remove or exportTo). Refill then rebuilds
 * the whole model from the stored list and reselects the given rows, and ReportSaveFailure reports
 * a failed save. ListViewDBChange enables edit, remove and the code button; it runs after each
 * refill, on selection and active-document changes, and before the pop-up opens, whose items copy
 * the buttons. Edit and code generation read the connection in a withPassword callback, which they
 * guard against the page or document being gone.
 */
#include "library/tasks/ui/databasepage.h"

#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "library/tasks/databases.h"
#include "library/tasks/ui/tasklists.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kx::tasks {

TDatabasePage::TDatabasePage(TTaskLists &lists, QWidget *parent)
    : QWidget(parent)
    , m_lists(lists)
{
    setObjectName(QStringLiteral("PageDB"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolbar = new QToolBar(this);
    toolbar->setIconSize(QSize(16, 16));
    layout->addWidget(toolbar);

    // Uses the desktop theme's icon when the theme has one, otherwise the style's standard pixmap.
    auto icon = [this](const char *name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(name), style()->standardIcon(fallback));
    };
    btn_db_new = toolbar->addAction(icon("list-add", QStyle::SP_FileIcon), QStringLiteral("New database..."));
    btn_db_new->setObjectName(QStringLiteral("btn_db_new"));
    btn_db_edit = toolbar->addAction(icon("document-properties", QStyle::SP_FileDialogDetailedView),
                                     QStringLiteral("Edit database..."));
    btn_db_edit->setObjectName(QStringLiteral("btn_db_edit"));
    // A tool button rather than an action, with InstantPopup, so a click opens the generator menu
    // at once instead of running a command.
    btn_db_code = new QToolButton(toolbar);
    btn_db_code->setObjectName(QStringLiteral("btn_db_code"));
    btn_db_code->setIcon(icon("text-x-script", QStyle::SP_FileDialogContentsView));
    btn_db_code->setToolTip(QStringLiteral("Create database connection code"));
    btn_db_code->setText(QStringLiteral("Create database connection code"));
    btn_db_code->setPopupMode(QToolButton::InstantPopup);
    // BuildCodeMenu runs twice: once for this button and once for the pop-up's submenu. The two
    // are separate QMenu objects that both call the same generators.
    CodeMenu = BuildCodeMenu(btn_db_code);
    btn_db_code->setMenu(CodeMenu);
    toolbar->addWidget(btn_db_code);
    btn_db_remove = toolbar->addAction(icon("list-remove", QStyle::SP_TrashIcon), QStringLiteral("Remove"));
    btn_db_remove->setObjectName(QStringLiteral("btn_db_remove"));
    toolbar->addSeparator();
    btn_db_export = toolbar->addAction(icon("document-save-as", QStyle::SP_DialogSaveButton),
                                       QStringLiteral("Export to XML"));
    btn_db_export->setObjectName(QStringLiteral("TBXButton4"));
    connect(btn_db_new, &QAction::triggered, this, &TDatabasePage::btn_db_newClick);
    connect(btn_db_edit, &QAction::triggered, this, &TDatabasePage::btn_db_editClick);
    connect(btn_db_remove, &QAction::triggered, this, &TDatabasePage::btn_db_removeClick);
    connect(btn_db_export, &QAction::triggered, this, &TDatabasePage::ExportXml);

    m_model = new QStandardItemModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("ListViewDB"));
    m_list->setModel(m_model);
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(32, 32));
    m_list->setGridSize(QSize(96, 64));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Installed on the list and on its viewport: mouse and context-menu events arrive at the
    // viewport, key presses at the list itself.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    layout->addWidget(m_list, 1);

    popup_db = new QMenu(this);
    popup_db->setObjectName(QStringLiteral("popup_db"));
    QAction *newItem = popup_db->addAction(QStringLiteral("New..."), this, &TDatabasePage::btn_db_newClick);
    QAction *editItem = popup_db->addAction(QStringLiteral("Edit..."), this, &TDatabasePage::btn_db_editClick);
    QMenu *codeItem = BuildCodeMenu(popup_db);
    codeItem->setTitle(QStringLiteral("Create database connection code"));
    popup_db->addMenu(codeItem);
    QAction *removeItem = popup_db->addAction(QStringLiteral("Remove..."), this, &TDatabasePage::btn_db_removeClick);
    // popup_dbPopup: each item as its button.
    connect(popup_db, &QMenu::aboutToShow, this, [this, newItem, editItem, codeItem, removeItem] {
        ListViewDBChange();
        newItem->setEnabled(btn_db_new->isEnabled());
        editItem->setEnabled(btn_db_edit->isEnabled());
        codeItem->setEnabled(btn_db_code->isEnabled());
        removeItem->setEnabled(btn_db_remove->isEnabled());
    });

    // Connected only after setModel, because setModel gives the view a new selection model, and a
    // connection made earlier would follow the old one.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDatabasePage::ListViewDBChange);
    // A reload clears the selection, which also disables edit, remove and code.
    connect(&m_lists, &TTaskLists::databasesReloaded, this, [this] { Refill({}); });
    m_lists.Services().WatchActiveDocument(this, [this](TMainChildForm *) { ListViewDBChange(); });
    // The first fill also sets the initial enabled states through ListViewDBChange.
    Refill({});
}

QMenu *TDatabasePage::BuildCodeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(QStringLiteral("MySQL"), this, [this] { Generate(Generator::MySql); });
    menu->addAction(QStringLiteral("PostgreSQL"), this, [this] { Generate(Generator::PostgreSql); });
    QMenu *dbx = menu->addMenu(QStringLiteral("DBX"));
    for (const QString &module : DbxModules())
        dbx->addAction(module, this, [this, module] { ChooseDbxModule(module); });
    m_codeMenus << menu;
    return menu;
}

void TDatabasePage::Refill(const QList<int> &select)
{
    // clear() drops every row and with it the selection, so only the rows in select are selected
    // afterwards.
    m_model->clear();
    const QIcon icon = QIcon::fromTheme(QStringLiteral("network-server"), style()->standardIcon(QStyle::SP_DriveNetIcon));
    for (const TDbConnection &c : m_lists.Databases().connections()) {
        auto *item = new QStandardItem(icon, c.name);
        item->setEditable(false);
        m_model->appendRow(item);
    }
    for (int row : select)
        m_list->selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::Select);
    if (!select.isEmpty())
        m_list->selectionModel()->setCurrentIndex(m_model->index(select.first(), 0), QItemSelectionModel::NoUpdate);
    ListViewDBChange();
}

QList<int> TDatabasePage::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedIndexes())
        rows.append(index.row());
    // selectedIndexes comes in the order the user selected; sorting puts the topmost row first.
    // For example, picking row 3 and then row 1 gives {1, 3}, so edit and generate act on row 1.
    std::ranges::sort(rows);
    return rows;
}

void TDatabasePage::SelectRow(int row)
{
    // ClearAndSelect replaces any earlier selection with this single row.
    m_list->selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect);
    m_list->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

void TDatabasePage::ListViewDBChange()
{
    const bool selected = !SelectedRows().isEmpty();
    btn_db_edit->setEnabled(selected);
    btn_db_remove->setEnabled(selected);
    // Code generation needs a selection and an open document. For example, one row selected with
    // no document gives edit and remove enabled but code disabled. New is never disabled here.
    btn_db_code->setEnabled(selected && m_lists.Services().ActiveDocument() != nullptr);
}

void TDatabasePage::btn_db_newClick()
{
    TDbConnection connection;
    // The dialog starts from a default connection; Cancel leaves the list untouched.
    if (!TTaskLists::Dialogs().editDatabase(this, connection))
        return;
    const SaveResult saved = m_lists.Databases().add(connection);
    // Selects the last row, count minus one. The list is redrawn before any save failure is
    // reported.
    Refill({m_lists.Databases().count() - 1});
    m_lists.ReportSaveFailure(this, saved);
}

void TDatabasePage::btn_db_editClick()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // Only the first selected row is edited, even when several are selected.
    const int row = rows.first();
    QPointer<TDatabasePage> self(this);
    m_lists.Databases().withPassword(row, [self, row](const TDbConnection &known) {
        // The callback may run after this page is destroyed; the QPointer is then null and the
        // callback does nothing.
        if (!self)
            return;
        TDbConnection connection = known;
        if (!TTaskLists::Dialogs().editDatabase(self, connection))
            return;
        const SaveResult saved = self->m_lists.Databases().replace(row, connection);
        self->Refill({row});
        self->m_lists.ReportSaveFailure(self, saved);
    });
}

void TDatabasePage::btn_db_removeClick()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // One confirmation covers all the selected rows, which are removed in a single call.
    if (!TTaskLists::Dialogs().ask(this, QStringLiteral("Are you sure you wish to delete selected item(s)?")))
        return;
    const SaveResult saved = m_lists.Databases().remove(rows);
    Refill({});
    m_lists.ReportSaveFailure(this, saved);
}

void TDatabasePage::ExportXml()
{
    const QString path = TTaskLists::Dialogs().saveFile(this, QStringLiteral("database.xml"),
                                                        QStringLiteral("XML (*.xml)"), QStringLiteral("xml"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    m_lists.ReportSaveFailure(this, m_lists.Databases().exportTo(path));
}

void TDatabasePage::ChooseDbxModule(const QString &module)
{
    // Stored on the shared lists, so the module stays the DBX default for later runs from either
    // code menu.
    m_lists.DbxModule = module;
    Generate(Generator::Dbx);
}

void TDatabasePage::Generate(Generator generator)
{
    IMainServices &services = m_lists.Services();
    QPointer<TMainChildForm> form = services.ActiveDocument();
    // Only the first selected row is used.
    const QList<int> rows = SelectedRows();
    // Only into a document that shows its editor.
    if (!form || form->View() != TDocumentView::Edit || rows.isEmpty())
        return;
    // Copied now, so a later module choice does not change the code produced by this request.
    const QString module = m_lists.DbxModule;
    m_lists.Databases().withPassword(rows.first(), [&services, form, generator, module](const TDbConnection &c) {
        // The checks are repeated because the callback may run later. By then the form may be
        // closed, no longer active, or out of its editor view, and in each case nothing is
        // inserted.
        if (!form || services.ActiveDocument() != form || form->View() != TDocumentView::Edit)
            return;
        TWrapTexts texts;
        switch (generator) {
        case Generator::MySql: texts = MySqlConnectionCode(c); break;
        case Generator::PostgreSql: texts = PostgreSqlConnectionCode(c); break;
        case Generator::Dbx: texts = DbxConnectionCode(c, module); break;
        }
        // Puts the opening text before the document's selection and the closing text after it,
        // then gives the document focus again.
        services.WrapSelection(texts.opening, texts.closing);
        services.ActivateDocument(form);
    });
}

bool TDatabasePage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // A left double click creates a connection when nothing is selected, otherwise edits
            // the first selected one. The event is consumed either way.
            if (SelectedRows().isEmpty())
                btn_db_newClick();
            else
                btn_db_editClick();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is consumed even with an empty selection, so the list's own key handling never
        // sees it.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched == m_list) {
            if (!SelectedRows().isEmpty())
                btn_db_editClick();
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        // Either watched object opens the pop-up at the cursor's screen position and consumes the
        // event.
        popup_db->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kx::tasks

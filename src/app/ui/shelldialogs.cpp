/*
 * Builds the program's two fixed-size tool dialogs, New File and About, each topped by the band
 * from MakeDialogHeader. New File shows the syntax kinds as icons. After exec, Choice reads the
 * selected caption, and the static CommandFor turns that caption into the id of the command that
 * creates such a document. About has an information page with links and a credits page filled from
 * a fixed table. Both the links and a double-clicked credit row open through ShellOpen. Every
 * widget is parented to the dialog or one of its pages, so Qt frees them together with the dialog.
 */
#include "app/ui/shelldialogs.h"

#include "app/ui/shellutils.h"

#include <QFontMetrics>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QCheckBox>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

QWidget *MakeDialogHeader(const QString &title, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QVBoxLayout(header);
    // Zero margins and spacing let the title band and the strip touch each other. The dialogs' own
    // layouts have no top or side margins, so the band also meets the window edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QLabel(title, header);
    top->setObjectName(QStringLiteral("panel_header_top"));
    top->setFixedHeight(65);
    top->setStyleSheet(QStringLiteral(
        "QLabel { color: white; font-family: Arial; font-size: 24px; padding-left: 12px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 black, stop:1 rgb(54,54,54)); }"));
    auto *middle = new QWidget(header);
    middle->setObjectName(QStringLiteral("panel_header_middle"));
    middle->setFixedHeight(8);
    middle->setStyleSheet(QStringLiteral("background: black;"));
    layout->addWidget(top);
    layout->addWidget(middle);
    return header;
}

// ---------------------------------------------------------------- New File

namespace {

// The list order is the order the dialog shows. Lower-cased, each caption here has an entry in
// CommandFor's table, which also holds "multi", a kind this list does not offer.
const char *const kKinds[] = {"PHP",  "HTML", "CSS",    "XML",    "JavaScript", "VBScript", "SQL",
                              "Perl", "Java", "C#",     "Python", "Ruby",       "None"};

} // namespace

Tdlg_newfile::Tdlg_newfile(QWidget *parent) : QDialog(parent, Qt::Tool), lv_files(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("New File"));
    setFixedSize(431, 381);
    lv_files->setObjectName(QStringLiteral("lv_files"));
    lv_files->setViewMode(QListView::IconMode);
    lv_files->setIconSize(QSize(32, 32));
    lv_files->setGridSize(QSize(76, 64));
    lv_files->setMovement(QListView::Static);
    lv_files->setResizeMode(QListView::Adjust);
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const char *kind : kKinds)
        lv_files->addItem(new QListWidgetItem(icon, QString::fromLatin1(kind)));
    // The dialog opens with the first kind already current, so Ok can be pressed at once.
    lv_files->setCurrentRow(0);

    auto *unicode = new QCheckBox(QStringLiteral("Unicode"), this);
    unicode->hide();
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double-clicking or activating an item accepts the dialog with that item as the choice.
    connect(lv_files, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(lv_files, &QListWidget::itemActivated, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    // Only a bottom margin, so the header band spans the full width.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(MakeDialogHeader(QStringLiteral("New File"), this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 0);
    body->addWidget(new QLabel(QStringLiteral("Select Syntax:"), this));
    body->addWidget(lv_files, 1);
    body->addWidget(unicode);
    body->addWidget(buttons);
    layout->addLayout(body, 1);
    // Focus starts on the list so the arrow keys move through the kinds straight away.
    lv_files->setFocus();
}

QString Tdlg_newfile::Choice() const
{
    const QListWidgetItem *item = lv_files->currentItem();
    // A current item that is not selected gives an empty string, the same as Cancel.
    return item && item->isSelected() ? item->text() : QString();
}

QString Tdlg_newfile::CommandFor(const QString &caption)
{
    static const char *const table[][2] = {
        {"php", "aNewPHP"},   {"html", "aNewHTML"},     {"css", "aNewCSS"},       {"xml", "aNewXML"},
        {"javascript", "aNewJS"}, {"vbscript", "aNewVB"}, {"sql", "aNewSQL"},     {"perl", "aNewPerl"},
        {"java", "aNewJava"}, {"c#", "aNewCSharp"},     {"python", "aNewPython"}, {"ruby", "aNewRuby"},
        {"multi", "btn_newfile_multi"}, {"none", "aNewNone"}};
    // The caption is lower-cased before matching, so "JavaScript" becomes "javascript" and maps to
    // "aNewJS". A caption that matches nothing gives an empty string.
    const QString key = caption.toLower();
    for (const auto &[kind, command] : table) {
        if (key == QLatin1String(kind))
            return QLatin1String(command);
    }
    return {};
}

// ---------------------------------------------------------------- About

namespace {

struct TCredit
{
    const char *component;
    const char *author;
    const char *licence;      // the short name the column shows
    const char *licenceName;  // in full, as the row's hint
    const char *website;
};

// What the program is built with and links.
const TCredit kCredits[] = {
    {"Qt 6", "The Qt Company", "LGPL-3.0", "GNU Lesser General Public License v3", "https://www.qt.io/"},
    {"QScintilla", "Riverbank Computing", "GPL-3.0", "GNU General Public License v3",
     "https://www.riverbankcomputing.com/software/qscintilla/"},
    {"Scintilla", "Neil Hodgson", "HPND", "Scintilla License (Historical Permission Notice and Disclaimer)",
     "https://www.scintilla.org/"},
    {"QtKeychain", "Frank Osterfeld", "BSD-3-Clause", "BSD 3-Clause License",
     "https://github.com/frankosterfeld/qtkeychain"},
    {"ICU", "Unicode, Inc.", "Unicode", "Unicode License (ICU)", "https://icu.unicode.org/"},
    {"chmlib", "Jed Wing", "LGPL-2.1", "GNU Lesser General Public License v2.1", "http://www.jedrea.com/chmlib/"},
};

QLabel *Link(const QString &caption, const char *address, QWidget *parent)
{
    // The caption is HTML-escaped so characters like < and & show as typed.
    auto *label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(QLatin1String(address), caption.toHtmlEscaped()),
                             parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link is opened through ShellOpen, not by Qt itself, because openExternalLinks keeps its
    // default of off.
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString &link) { ShellOpen(link); });
    return label;
}

} // namespace

Tdlg_about::Tdlg_about(QWidget *parent) : QDialog(parent, Qt::Tool), copyrights(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral(" About"));
    setFixedSize(495, 461);

    auto *pages = new QTabWidget(this);
    auto *about = new QWidget(pages);
    auto *aboutLayout = new QVBoxLayout(about);
    auto *title = new QLabel(QString::fromLatin1(kProgramTitle), about);
    QFont big = title->font();
    // The title is six points larger and bold; the Credits heading reuses this font.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("Version"), about));
    auto *version = new QLabel(QString::fromLatin1(kProgramVersion), about);
    version->setObjectName(QStringLiteral("lbl_version"));
    versionRow->addWidget(version);
    versionRow->addStretch(1);
    auto *licence = new QLabel(
        QStringLiteral("This program is free software: you can redistribute it and/or modify it under the terms of "
                       "the GNU General Public License as published by the Free Software Foundation, version 3. "
                       "It comes with no warranty. See the LICENSE file."),
        about);
    licence->setObjectName(QStringLiteral("lbl_licence"));
    licence->setWordWrap(true);
    auto *links = new QHBoxLayout;
    links->addWidget(Link(QStringLiteral("brentholm.example"), kx::maker::kHome, about));
    links->addWidget(new QLabel(QStringLiteral("|"), about));
    links->addWidget(Link(QStringLiteral("Kestrix"), kx::maker::kProduct, about));
    links->addWidget(new QLabel(QStringLiteral("|"), about));
    links->addWidget(Link(QStringLiteral("Forum"), kx::maker::kForum, about));
    links->addStretch(1);
    aboutLayout->addWidget(title);
    aboutLayout->addLayout(versionRow);
    aboutLayout->addSpacing(12);
    aboutLayout->addWidget(licence);
    aboutLayout->addSpacing(12);
    aboutLayout->addWidget(new QLabel(QStringLiteral("For more information, visit a website below:"), about));
    aboutLayout->addLayout(links);
    aboutLayout->addStretch(1);
    pages->addTab(about, QStringLiteral(" About "));

    auto *credits = new QWidget(pages);
    auto *creditsLayout = new QVBoxLayout(credits);
    auto *heading = new QLabel(QStringLiteral("Credits"), credits);
    heading->setFont(big);
    creditsLayout->addWidget(heading);
    auto *intro = new QLabel(QStringLiteral("Kestrix is built with these components and libraries of others:"), credits);
    intro->setWordWrap(true);
    creditsLayout->addWidget(intro);
    copyrights->setObjectName(QStringLiteral("copyrights"));
    copyrights->setRootIsDecorated(false);
    copyrights->setHeaderLabels({QStringLiteral("Component/Lib."), QStringLiteral("Author"), QStringLiteral("License"),
                                 QStringLiteral("Website")});
    // These starting widths also act as minimums for the fitting loop below.
    const int widths[] = {95, 110, 62, 150};
    for (int i = 0; i < 4; ++i)
        copyrights->setColumnWidth(i, widths[i]);
    for (const TCredit &credit : kCredits) {
        auto *row = new QTreeWidgetItem({QString::fromUtf8(credit.component), QString::fromUtf8(credit.author),
                                         QString::fromUtf8(credit.licence), QString::fromUtf8(credit.website)});
        // Every cell's tooltip repeats its text so a cut-off cell can still be read. The licence
        // column's tooltip is then replaced with the licence's full name.
        for (int i = 0; i < 4; ++i)
            row->setToolTip(i, row->text(i));
        row->setToolTip(2, QString::fromUtf8(credit.licenceName));
        copyrights->addTopLevelItem(row);
    }
    // Every column but the addresses shows its texts whole; the addresses
    // take what is left.
    const QFontMetrics metrics = copyrights->fontMetrics();
    // Example: if a component name measures 100 pixels, column 0 grows to max(95, 100 + 16) = 116.
    // Only the first three columns are fitted this way.
    for (int i = 0; i < 3; ++i) {
        int width = widths[i];
        for (const TCredit &credit : kCredits) {
            const char *const texts[] = {credit.component, credit.author, credit.licence};
            width = qMax(width, metrics.horizontalAdvance(QString::fromUtf8(texts[i])) + 16);
        }
        copyrights->setColumnWidth(i, width);
    }
    // Acts on the current selection rather than the clicked item.
    connect(copyrights, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelectedCredit(); });
    creditsLayout->addWidget(copyrights, 1);
    creditsLayout->addWidget(
        new QLabel(QStringLiteral("Thanks to the groups and individuals above for their contributions!"), credits));
    pages->addTab(credits, QStringLiteral(" Credits "));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("Bntclose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(MakeDialogHeader(QStringLiteral("About"), this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 0);
    body->addWidget(pages, 1);
    body->addWidget(buttons);
    layout->addLayout(body, 1);
}

bool Tdlg_about::OpenSelectedCredit()
{
    const QList<QTreeWidgetItem *> selected = copyrights->selectedItems();
    // With no row selected, or more than one, nothing is opened. Column 3 holds the website text,
    // which is handed to ShellOpen as is.
    if (selected.size() != 1)
        return false;
    return ShellOpen(selected.first()->text(3));
}

#pragma once
// The shell's own command bodies that are not about windows, panels or
// tabs: the clipboard and undo items of the toolbars, the menus' drop-down
// states, file format and encoding, the Help menu with the update check,
// the New File dialog and the About box, the single-quote PHP conversions
// and the status-bar links.

#include "app/ui/updatecheck.h"

#include <QObject>

#include <functional>

class IMainServices;
class QLabel;
class QWidget;
class TCommandRegistry;

class TShellCommands : public QObject
{
    Q_OBJECT
public:
    // The questions and messages; tests answer them.
    struct Messages
    {
        std::function<void(QWidget *parent, const QString &text)> information;
        std::function<void(QWidget *parent, const QString &text)> warning;
        std::function<bool(QWidget *parent, const QString &text)> question;
        // Runs the New File dialog; the chosen kind's caption, empty on Cancel.
        std::function<QString(QWidget *parent)> newFile;
        std::function<void(QWidget *parent)> about;
    };
    static Messages &Dialogs();

    TShellCommands(IMainServices &services, TCommandRegistry &registry, QObject *parent = nullptr);

    void BindCommands();
    // The maker label and the folder label of the status bar.
    void SetUpStatusLinks(QLabel *makerLabel, QLabel *infoLabel);

    // The update check; a silent one reports only a newer version.
    void StartUpdateCheck(bool silent);
    TUpdateCheck &UpdateCheck() { return m_update; }
    bool SilentUpdateCheck() const { return m_silent; }

    // "Convert to PHP" in single quotes with an escape at each line end:
    // the selected lines become "'" line ending, one per line; without a
    // selection the caret is wrapped. `ending` is inserted as typed.
    void ConvertLinesToPhp(const QString &ending, bool lineWise);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateFinished(const TUpdateCheck::Result &result);
    QWidget *Parent() const;

    IMainServices &m_services;
    TCommandRegistry &m_registry;
    TUpdateCheck m_update;
    bool m_silent = false;
    QLabel *m_makerLabel = nullptr;
    QLabel *m_infoLabel = nullptr;
};

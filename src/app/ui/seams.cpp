#include "app/ui/seams.h"

#include "app/core/errorlog.h"

#include <algorithm>

TWebLexCodeManager::FileItem *TWebLexCodeManager::find(const QString &fileName)
{
    auto it = std::find_if(m_files.begin(), m_files.end(),
                           [&](const FileItem &f) { return f.fileName == fileName; });
    return it == m_files.end() ? nullptr : &*it;
}

TWebLexCodeManager::FileItem *TWebLexCodeManager::findByEditor(QObject *editor)
{
    if (!editor)
        return nullptr;
    auto it = std::find_if(m_files.begin(), m_files.end(),
                           [&](const FileItem &f) { return f.editor == editor; });
    return it == m_files.end() ? nullptr : &*it;
}

void TWebLexCodeManager::AddFile(const QString &fileName)
{
    if (find(fileName))
        return;
    FileItem item;
    item.fileName = fileName;
    m_files.insert(m_files.begin(), std::move(item));
}

void TWebLexCodeManager::SetFileEditor(const QString &fileName, QObject *editor)
{
    if (FileItem *item = find(fileName)) {
        item->open = true;
        item->editor = editor;
    }
}

bool TWebLexCodeManager::SetActiveEditor(QObject *editor)
{
    if (m_activeEditor == editor)
        return false;
    if (FileItem *previous = findByEditor(m_activeEditor))
        previous->state = ParseState::Pending;
    m_activeEditor = editor;
    auto it = std::find_if(m_files.begin(), m_files.end(),
                           [&](const FileItem &f) { return editor && f.editor == editor; });
    if (it != m_files.end())
        std::rotate(m_files.begin(), it, it + 1);
    return true;
}

void TWebLexCodeManager::EditorChanged(QObject *editor)
{
    auto it = std::find_if(m_files.begin(), m_files.end(),
                           [&](const FileItem &f) { return editor && f.editor == editor; });
    if (it == m_files.end())
        return;
    it->state = ParseState::Pending;
    if (editor != m_activeEditor)
        std::rotate(m_files.begin(), it, it + 1);
}

void TWebLexCodeManager::RenameFile(const QString &newName, QObject *editor)
{
    if (FileItem *item = findByEditor(editor))
        item->fileName = newName;
}

void TWebLexCodeManager::RemoveEditor(QObject *editor)
{
    if (FileItem *item = findByEditor(editor)) {
        item->editor = nullptr;
        item->open = false;
        item->state = ParseState::Pending;
    }
    if (m_activeEditor == editor)
        m_activeEditor = nullptr;
}

void TWebLexCodeManager::RemoveFile(const QString &fileName)
{
    auto it = std::find_if(m_files.begin(), m_files.end(),
                           [&](const FileItem &f) { return f.fileName == fileName; });
    if (it == m_files.end())
        return;
    if (it->editor && it->editor == m_activeEditor)
        m_activeEditor = nullptr;
    m_files.erase(it);
}

bool TFtpSeam::OpenFtpUrl(QString &path)
{
    LogError(QStringLiteral("FTP"), QStringLiteral("Cannot open remote file \"%1\": not connected").arg(path));
    return false;
}

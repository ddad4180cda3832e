#include "app/ui/seams.h"

#include "app/core/errorlog.h"

#include <algorithm>

std::vector<TWebLexCodeManager::FileItem>::iterator TWebLexCodeManager::find(const QString &fileName)
{
    return std::find_if(m_files.begin(), m_files.end(), [&](const FileItem &f) { return f.fileName == fileName; });
}

std::vector<TWebLexCodeManager::FileItem>::iterator TWebLexCodeManager::findByEditor(QObject *editor)
{
    if (!editor)
        return m_files.end();
    return std::find_if(m_files.begin(), m_files.end(), [&](const FileItem &f) { return f.editor == editor; });
}

void TWebLexCodeManager::moveToHead(std::vector<FileItem>::iterator it)
{
    std::rotate(m_files.begin(), it, it + 1);
}

void TWebLexCodeManager::AddFile(const QString &fileName)
{
    if (find(fileName) != m_files.end())
        return;
    FileItem item;
    item.fileName = fileName;
    m_files.insert(m_files.begin(), std::move(item));
}

void TWebLexCodeManager::SetFileEditor(const QString &fileName, QObject *editor)
{
    if (auto it = find(fileName); it != m_files.end()) {
        it->open = true;
        it->editor = editor;
    }
}

bool TWebLexCodeManager::SetActiveEditor(QObject *editor)
{
    if (m_activeEditor == editor)
        return false;
    if (auto previous = findByEditor(m_activeEditor); previous != m_files.end())
        previous->state = ParseState::Pending;
    m_activeEditor = editor;
    if (auto it = findByEditor(editor); it != m_files.end())
        moveToHead(it);
    return true;
}

void TWebLexCodeManager::EditorChanged(QObject *editor)
{
    auto it = findByEditor(editor);
    if (it == m_files.end())
        return;
    it->state = ParseState::Pending;
    if (editor != m_activeEditor)
        moveToHead(it);
}

void TWebLexCodeManager::RenameFile(const QString &newName, QObject *editor)
{
    if (auto it = findByEditor(editor); it != m_files.end())
        it->fileName = newName;
}

void TWebLexCodeManager::RemoveEditor(QObject *editor)
{
    if (auto it = findByEditor(editor); it != m_files.end()) {
        it->editor = nullptr;
        it->open = false;
        it->state = ParseState::Pending;
    }
    if (m_activeEditor == editor)
        m_activeEditor = nullptr;
}

void TWebLexCodeManager::RemoveFile(const QString &fileName)
{
    auto it = find(fileName);
    if (it == m_files.end())
        return;
    if (it->editor && it->editor == m_activeEditor)
        m_activeEditor = nullptr;
    m_files.erase(it);
}

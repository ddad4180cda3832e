/*
 * Keeps the code-intelligence list of source files: each file is a record with its own parsed
 * container, held in FFiles keyed by an order number where smaller keys sit nearer the head, and
 * indexed by name, by serial and by bound editor. A parser thread takes records from FPending,
 * which holds only pending, non-deferred records, and moves them through pending, parsing and
 * parsed. The completion list locks parsed records, and edits made meanwhile mark them dirty.
 * Containers of dropped records wait in FGraveyard rather than being freed under a parse.
 * Main-thread calls take FListLock, then run explorer and completion work in AfterDetach once the
 * lock is released.
 */
#include "codeintel/codemanager.h"

#include "codeintel/codemanagerthread.h"
#include "codeintel/codenavigator.h"
#include "codeintel/phpwordtable.h"
#include "codeintel/syntaxcheckrunner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

// A record that cannot be read is tried again after 1, 2, 4 and 8 seconds,
// then parked until something asks for it again.
constexpr int MaxFailures = 5;

// Worked values: 1 failure gives 1 s, 3 give 4 s, and 6 are clamped to 8 s; zero or fewer failures
// also clamp to 1 s.
Clock::duration Backoff(int failures)
{
    return std::chrono::seconds(1 << std::clamp(failures - 1, 0, 3));
}

} // namespace

// FItems is built first so that the thread, the built-in container and every file container share
// one item manager. The file-change timer runs from here on, while the syntax timer starts only in
// RestartSyntaxCheck.
TWebLexCodeManager::TWebLexCodeManager(QObject *parent, TMainThreadPoster *poster)
    : QObject(parent), FItems(std::make_unique<TCodeItemManager>())
{
    FSyntaxCheckTimer = new QTimer(this);
    FSyntaxCheckTimer->setInterval(1000);
    connect(FSyntaxCheckTimer, &QTimer::timeout, this, [this] { SyntaxCheckTimerStep(); });
    FSyntaxRunner = std::make_unique<TWebLexSyntaxCheckRunner>(*this, poster);
    FFileChangeTimer = new QTimer(this);
    FFileChangeTimer->setInterval(1500);
    connect(FFileChangeTimer, &QTimer::timeout, this, [this] { FileChangeTimerStep(); });
    FFileChangeTimer->start();
    FThread = std::make_unique<TCodeManagerThread>(*this, *FItems, poster);
    FThread->Start();
    FBuiltIn = std::make_unique<TCodeBuiltInContainer>(*FItems);
    FNavigator = std::make_unique<TCodeNavigator>(*this);
}

TWebLexCodeManager::~TWebLexCodeManager()
{
    // A project load on its own thread ends at its next entry.
    FClosing = true;
    // Each LoadProject counts itself in FLoaders through its Running guard; FClosing stops its
    // scans, so this busy wait ends once every load has returned.
    while (FLoaders > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FDestroying = true;
    FExplorer = nullptr;
    FCompletion->ItemsReleased();   // it hands back what it took from the model
    FCompletion = &FNoCompletion;
    // Cutting the destroyed connections first keeps an editor destroyed later from calling
    // ForgetEditor on this half torn-down manager.
    for (const QMetaObject::Connection &c : std::as_const(FEditorWatch))
        disconnect(c);
    FEditorWatch.clear();
    FNavigator.reset();
    // Runs while the thread is still alive, so records being parsed become cfsRemoved instead of
    // being freed under it.
    ClearFiles();
    FSyntaxCheckTimer->stop();
    FFileChangeTimer->stop();
    FSyntaxRunner.reset();   // cancels a running check and waits for its worker
    FThread->Stop();
    // The thread is gone: what it held is freed here, items before their manager.
    FGraveyard.clear();
    FPending.clear();
    FDeferred.clear();
    FByName.clear();
    FBySerial.clear();
    FBound.clear();
    FFiles.clear();
    FBuiltIn.reset();
    FThread.reset();
}

void TWebLexCodeManager::connectNotify(const QMetaMethod &signal)
{
    // Qt calls this on each connect; only a connection to Process sets the flag, and nothing here
    // clears it.
    if (signal == QMetaMethod::fromSignal(&TWebLexCodeManager::Process))
        FProcessListened = true;
}

// ---------------------------------------------------------------- list helpers

TCodeFileItem *TWebLexCodeManager::FindLive(const QString &fileName) const
{
    // Unknown names give nullptr; FByName holds at most one record per name.
    return FByName.value(fileName, nullptr);
}

TCodeFileItem *TWebLexCodeManager::FindByEditor(const TCodeEditor *editor) const
{
    // A null editor matches nothing, which also keeps unbound records, whose Editor is null, from
    // matching.
    if (!editor)
        return nullptr;
    // The first in list order, as a walk from the head would find it.
    TCodeFileItem *found = nullptr;
    for (TCodeFileItem *record : FBound)
        if (record->Editor == editor && (!found || record->Order < found->Order))
            found = record;
    return found;
}

// Caller holds FListLock and has checked FindLive, since FByName.insert would replace any record
// already under that name.
TCodeFileItem *TWebLexCodeManager::NewRecordAtHead(const QString &fileName)
{
    auto record = std::make_unique<TCodeFileItem>();
    record->FileName = fileName;
    record->Container = std::make_unique<TCodeFileContainer>(*FItems);
    record->Container->FileName = fileName;
    record->Serial = FNextSerial++;
    // Each new head key is below every key so far: from 0 the first record gets -1 and the next
    // -2, so walking FFiles from begin meets the newest head first.
    record->Order = --FHeadOrder;
    TCodeFileItem *raw = record.get();
    FFiles.emplace(raw->Order, std::move(record));
    FByName.insert(fileName, raw);
    FBySerial.insert(raw->Serial, raw);
    FPending.emplace(raw->Order, raw);
    return raw;
}

void TWebLexCodeManager::SetState(TCodeFileItem *record, TCodeFileState state)
{
    // FInFlight counts records in cfsParsing: parsing to parsed adds 0 - 1, pending to parsing
    // adds 1 - 0, and parsing to parsing adds nothing.
    FInFlight += int(state == cfsParsing) - int(record->State == cfsParsing);
    record->State = state;
    // FPending holds exactly the pending, non-deferred records, keyed by Order; emplace on a key
    // already present leaves it unchanged.
    if (state == cfsPending && !record->Deferred)
        FPending.emplace(record->Order, record);
    else
        FPending.erase(record->Order);
}

void TWebLexCodeManager::Reorder(TCodeFileItem *record, bool toHead)
{
    // The node is extracted so the owning pointer survives the key change; FPending is keyed by
    // Order too, so it is erased before and refilled after.
    auto node = FFiles.extract(record->Order);
    FPending.erase(record->Order);
    // ++FTailOrder puts the record above every key, just as --FHeadOrder puts it below every key.
    record->Order = toHead ? --FHeadOrder : ++FTailOrder;
    node.key() = record->Order;
    FFiles.insert(std::move(node));
    // Only a move to the head clears deferral; Defer moves to the tail and keeps it.
    if (toHead && record->Deferred) {
        // Asked for again: a parked or waiting record gets a fresh start.
        record->Deferred = false;
        record->Failures = 0;
        std::erase(FDeferred, record);
    }
    if (record->State == cfsPending && !record->Deferred)
        FPending.emplace(record->Order, record);
}

void TWebLexCodeManager::Defer(TCodeFileItem *record)
{
    ++record->Failures;
    Reorder(record, false);
    record->Deferred = true;
    // From the fifth failure RetryAt is max, which ReleaseDueRecords never reaches; only a Reorder
    // to the head revives it. The third failure waits Backoff(3), 4 s.
    record->RetryAt = record->Failures >= MaxFailures ? Clock::time_point::max()
                                                      : Clock::now() + Backoff(record->Failures);
    // Reorder above may have put the record back in FPending while Deferred was still false.
    FPending.erase(record->Order);
    // FDeferred never holds the same record twice.
    if (std::find(FDeferred.begin(), FDeferred.end(), record) == FDeferred.end())
        FDeferred.push_back(record);
}

void TWebLexCodeManager::ReleaseDueRecords(Clock::time_point now)
{
    for (auto it = FDeferred.begin(); it != FDeferred.end();) {
        TCodeFileItem *record = *it;
        if (record->RetryAt <= now) {
            // Failures are kept, so a release that fails again backs off longer; only a Reorder to
            // the head resets them.
            record->Deferred = false;
            if (record->State == cfsPending)
                FPending.emplace(record->Order, record);
            it = FDeferred.erase(it);
        } else {
            ++it;
        }
    }
}

Clock::time_point TWebLexCodeManager::NextRetry() const
{
    // Stays max when FDeferred is empty or every record in it is parked.
    Clock::time_point next = Clock::time_point::max();
    for (const TCodeFileItem *record : FDeferred)
        next = std::min(next, record->RetryAt);
    return next;
}

void TWebLexCodeManager::Requeue(TCodeFileItem *record)
{
    switch (record->State) {
    case cfsPending:
    case cfsParsed:
        SetState(record, cfsPending);
        // Moving to the head also clears any deferral and the failure count.
        Reorder(record, true);
        break;
    case cfsLocked:
    case cfsLockedDirty:
        // While the popup shows, a locked record stays locked but dirty; ReleaseCompletionItems
        // then turns it into pending.
        SetState(record, FCompletion->IsPopupVisible() ? cfsLockedDirty : cfsPending);
        Reorder(record, true);
        break;
    case cfsParsing:
        record->Reparse = true;   // the hand-over queues it again
        break;
    case cfsRemoved:
        break;
    }
}

void TWebLexCodeManager::Unbind(TCodeFileItem *record)
{
    // The state is left as it is; callers decide whether the record must be read again.
    record->Opened = false;
    record->Editor = nullptr;
    record->TreeState.reset();
    std::erase(FBound, record);
}

// Caller holds FListLock; the record leaves every index and the caller gets its ownership.
std::unique_ptr<TCodeFileItem> TWebLexCodeManager::Extract(TCodeFileItem *record)
{
    // Keeps FInFlight in step, just as SetState would on leaving cfsParsing.
    if (record->State == cfsParsing)
        --FInFlight;
    FPending.erase(record->Order);
    std::erase(FDeferred, record);
    std::erase(FBound, record);
    // The name is freed only if it maps to this record; after a rename another record may own it.
    if (FByName.value(record->FileName) == record)
        FByName.remove(record->FileName);
    FBySerial.remove(record->Serial);
    if (FActive == record)
        FActive = nullptr;
    auto node = FFiles.extract(record->Order);
    return std::move(node.mapped());
}

void TWebLexCodeManager::Drop(TCodeFileItem *record)
{
    // A record being parsed, or already removed, stays in FFiles and FBySerial as cfsRemoved, so
    // the thread's pointer stays valid; a second Drop on it changes nothing.
    if (record->State == cfsParsing || record->State == cfsRemoved) {
        Unbind(record);
        if (FByName.value(record->FileName) == record)
            FByName.remove(record->FileName);
        SetState(record, cfsRemoved);
        return;
    }
    // The record itself is freed when gone leaves scope; only its container is kept for the
    // graveyard.
    std::unique_ptr<TCodeFileItem> gone = Extract(record);
    // Freeing items must not overlap a parse: the thread frees the model.
    FGraveyard.push_back(std::move(gone->Container));
    ++FModelGeneration;
}

void TWebLexCodeManager::DetachActive()
{
    // Cleared even with no active record, so a pending completion request never outlives a switch.
    FCompletionRequest = 0;
    if (!FActive)
        return;
    // Caller holds FListLock; the editor and explorer are only noted here, and AfterDetach acts on
    // them once the lock is released.
    FDetachedExplorer = true;
    FDetachedEditor = FActive->Editor;
    if (FActive->State == cfsParsed)
        SetState(FActive, cfsPending);   // every switch reparses the file left
    FActive = nullptr;
    FActiveModified = false;
    Wake();
}

void TWebLexCodeManager::AfterDetach()
{
    // Calls into the explorer and completion link, so callers run it after releasing FListLock.
    if (FDetachedExplorer && FExplorer)
        FExplorer->Clear();
    if (FDetachedEditor)
        FCompletion->DetachEditor(FDetachedEditor);
    FDetachedExplorer = false;
    FDetachedEditor = nullptr;
}

void TWebLexCodeManager::Wake()
{
    // FThread is null once the destructor has reset it.
    if (FThread)
        FThread->Wake();
}

void TWebLexCodeManager::ServeCalls()
{
    if (FThread)
        FThread->ServeCalls();
}

TCodeItemManager &TWebLexCodeManager::ItemManager() { return *FItems; }

// ---------------------------------------------------------------- files

void TWebLexCodeManager::AddFile(const QString &fileName, TCodeEditor *editor)
{
    // The popup is closed and the tree state made before the lock is taken, keeping explorer and
    // completion calls out of it.
    FCompletion->ClosePopup();
    if (editor)
        FCompletion->ClearLastHintName();
    std::unique_ptr<TCodeTreeState> state = FExplorer && editor ? FExplorer->NewTreeState() : nullptr;
    bool added = false;
    {
        Lock lock(FListLock);
        TCodeFileItem *record = FindLive(fileName);
        if (!record) {
            record = NewRecordAtHead(fileName);
            added = true;
        }
        // Bound before the parser thread can take the new record: else it
        // reads the file from disk and parses it, then again from the editor.
        if (editor)
            BindEditor(record, editor, std::move(state));
    }
    // Outside the lock: this connects a signal and restarts the syntax check.
    if (editor)
        WatchEditor(editor);
    // Only a new record wakes the thread; binding an editor to a known record does not.
    if (added)
        Wake();
}

void TWebLexCodeManager::SetFileEditor(const QString &fileName, TCodeEditor *editor)
{
    FCompletion->ClearLastHintName();
    FCompletion->ClosePopup();
    std::unique_ptr<TCodeTreeState> state = FExplorer && editor ? FExplorer->NewTreeState() : nullptr;
    {
        Lock lock(FListLock);
        // An unknown name binds nothing, but the editor is still watched and the syntax check
        // still restarts.
        TCodeFileItem *record = FindLive(fileName);
        if (record && editor)
            BindEditor(record, editor, std::move(state));
    }
    WatchEditor(editor);
}

// Under FListLock.
void TWebLexCodeManager::BindEditor(TCodeFileItem *record, TCodeEditor *editor, std::unique_ptr<TCodeTreeState> state)
{
    // Caller holds FListLock. One editor may be bound to several records, and FindByEditor then
    // picks the one nearest the head.
    record->Opened = true;
    record->Editor = editor;
    record->TreeState = std::move(state);
    if (record->State == cfsParsing)
        record->Reparse = true;   // it is being read from disk: read the editor next
    if (std::find(FBound.begin(), FBound.end(), record) == FBound.end())
        FBound.push_back(record);
}

void TWebLexCodeManager::WatchEditor(TCodeEditor *editor)
{
    // One destroyed connection per editor, keyed by the editor; a null editor only restarts the
    // syntax check.
    if (editor && !FEditorWatch.contains(editor))
        FEditorWatch.insert(editor, connect(editor, &QObject::destroyed, this,
                                            [this, editor] { ForgetEditor(editor); }));
    RestartSyntaxCheck();
}

void TWebLexCodeManager::ForgetEditor(TCodeEditor *editor)
{
    // Qt has already dropped this connection, since its sender is gone; only the map entry remains
    // to remove.
    FEditorWatch.remove(editor);
    RemoveEditor(editor);
}

bool TWebLexCodeManager::SetActiveEditor(TCodeEditor *editor)
{
    FCompletion->ClearLastHintName();
    FCompletion->DisarmAutoTrigger();
    FCompletion->ClosePopup();
    // Done before the early return, so dirty locked records are requeued even when the editor does
    // not change.
    ReleaseCompletionItems();
    // Returns false when the editor is already active, after the popup and item work above.
    if (FActive && FActive->Editor == editor)
        return false;
    // The outgoing file's tree state is saved before it stops being active.
    if (FActive && FActive->TreeState && FExplorer)
        FExplorer->SaveState(*FActive->TreeState);

    TCodeFileItem *record = nullptr;
    {
        Lock lock(FListLock);
        DetachActive();
        if (editor) {
            record = FindByEditor(editor);
            FActive = record;
            // A pending record of the new editor moves to the head so it is parsed first; a parsed
            // one keeps its place.
            if (record && record->State == cfsPending)
                Reorder(record, true);
        }
    }
    if (FExplorer) {
        FExplorer->BeginUpdate();
        // AfterDetach must not clear the explorer here; ShowActiveInExplorer decides its content
        // inside one update.
        FDetachedExplorer = false;
        AfterDetach();
        ShowActiveInExplorer();
        if (record && record->TreeState)
            FExplorer->RestoreState(*record->TreeState);
        FExplorer->EndUpdate();
    } else {
        AfterDetach();
    }
    // Completion attaches only when the editor has a record.
    if (record)
        FCompletion->AttachEditor(editor);
    if (editor)
        RestartSyntaxCheck();
    return true;
}

// FExplorer must be set; each caller checks it first.
void TWebLexCodeManager::ShowActiveInExplorer()
{
    // Main thread: the active record and its container change only here.
    TCodeFileItem *record = FActive;
    TCodeFileState state = cfsPending;
    if (record) {
        Lock lock(FListLock);
        state = record->State;
    }
    if (record && state == cfsParsed) {
        record->Container->FileName = record->FileName;
        FExplorer->ShowContainer(*record->Container);
    } else if (!record || (state != cfsLocked && state != cfsLockedDirty)) {
        FExplorer->Clear();
    }
}

void TWebLexCodeManager::EditorChanged(TCodeEditor *editor)
{
    {
        Lock lock(FListLock);
        std::vector<TCodeFileItem *> others;
        for (TCodeFileItem *record : FBound) {
            if (record->Editor != editor)
                continue;
            // Edits to the active file are debounced: each one restarts the file-change timer, so
            // typing pushes the reparse back by its interval, 1500 ms by default.
            if (record == FActive) {
                FActiveModified = true;
                FFileChangeTimer->start();
            } else {
                others.push_back(record);
            }
        }
        // Other records bound to the same editor are queued at once at the head; a record being
        // parsed is flagged to be read again.
        for (TCodeFileItem *record : others) {
            if (record->State == cfsParsed)
                SetState(record, cfsPending);
            else if (record->State == cfsParsing)
                record->Reparse = true;
            Reorder(record, true);
        }
        if (!others.empty())
            Wake();
    }
    RestartSyntaxCheck();
}

void TWebLexCodeManager::FileChangeTimerStep()
{
    // The timer runs all the time; ticks without an edit do nothing.
    if (!FActiveModified)
        return;
    Lock lock(FListLock);
    if (FActive)
        Requeue(FActive);
    FActiveModified = false;
    Wake();
}

void TWebLexCodeManager::RenameFile(const QString &newName, TCodeEditor *editor)
{
    FCompletion->ClosePopup();
    TCodeFileItem *record = nullptr;
    {
        Lock lock(FListLock);
        record = FindByEditor(editor);
        if (!record)
            return;
        // The old name is freed only if it maps to this record.
        if (FByName.value(record->FileName) == record)
            FByName.remove(record->FileName);
        record->FileName = newName;
        record->Container->FileName = newName;
        // If another live record already has the new name, this one stays out of FByName, and
        // FindLive finds the other.
        if (!FByName.contains(newName))
            FByName.insert(newName, record);
    }
    // Refreshes the explorer so the active file shows its new name.
    if (FExplorer && record == FActive) {
        FExplorer->BeginUpdate();
        ShowActiveInExplorer();
        FExplorer->EndUpdate();
    }
}

void TWebLexCodeManager::RemoveEditor(TCodeEditor *editor)
{
    FCompletion->ClearLastHintName();
    {
        Lock lock(FListLock);
        if (FActive && FActive->Editor == editor)
            DetachActive();
        std::vector<TCodeFileItem *> bound;
        for (TCodeFileItem *record : FBound)
            if (record->Editor == editor)
                bound.push_back(record);
        // Records stay in the list; being parsed is not disturbed, and a parsed record goes back
        // to pending.
        for (TCodeFileItem *record : bound) {
            Unbind(record);
            if (record->State == cfsParsed)
                SetState(record, cfsPending);   // read from disk next time
        }
        Wake();
    }
    AfterDetach();
}

void TWebLexCodeManager::RemoveFile(const QString &fileName)
{
    FCompletion->ClosePopup();
    FCompletion->ClearLastHintName();
    {
        Lock lock(FListLock);
        TCodeFileItem *record = FindLive(fileName);
        // An unknown name returns before anything is detached, so AfterDetach is not needed.
        if (!record)
            return;
        if (record == FActive)
            DetachActive();
        Drop(record);
        Wake();
    }
    AfterDetach();
}

void TWebLexCodeManager::ClearFilesLocked()
{
    DetachActive();
    // Pointers are gathered first because Drop erases from FFiles, which would break a walk over
    // it.
    std::vector<TCodeFileItem *> all;
    all.reserve(FFiles.size());
    for (auto &[order, record] : FFiles)
        all.push_back(record.get());
    for (TCodeFileItem *record : all)
        Drop(record);
    Wake();
}

// The start of a project load, on the load thread. The active record, which
// the main thread reads and shows without the lock, and the records an open
// completion list holds are the main thread's: they stay. The main window
// empties the list before a load, so normally nothing is left to keep.
void TWebLexCodeManager::ClearFilesForLoadLocked()
{
    std::vector<TCodeFileItem *> all;
    all.reserve(FFiles.size());
    for (auto &[order, record] : FFiles)
        if (record.get() != FActive && record->State != cfsLocked && record->State != cfsLockedDirty)
            all.push_back(record.get());
    for (TCodeFileItem *record : all)
        Drop(record);
    Wake();
}

void TWebLexCodeManager::ClearFiles()
{
    FCompletion->ClosePopup();
    FCompletion->ClearLastHintName();
    {
        Lock lock(FListLock);
        ClearFilesLocked();
    }
    AfterDetach();
}

void TWebLexCodeManager::GetFileNames(QStringList &names) const
{
    Lock lock(FListLock);
    for (const auto &[order, record] : FFiles)
        names.append(record->FileName);
}

// ---------------------------------------------------------------- projects

namespace {

// Walks folders recursively, following the filters the project gives; Folders and Files stop
// repeats, and Found keeps paths in the order first met.
struct TProjectScanner {
    const TCodeProjectScan &Project;
    const std::atomic<bool> &Abort;
    const std::atomic<bool> &Closing;
    QSet<QString> Folders;   // canonical: a linked folder is visited once
    QSet<QString> Files;
    QStringList Found;

    void ScanFolder(const QString &folder)
    {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        // A path with no canonical form, for example one that does not exist, is skipped.
        if (canonical.isEmpty() || Folders.contains(canonical))
            return;
        Folders.insert(canonical);
        QDirIterator it(canonical, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            // Checked before each entry; a return from a nested folder hands control back to its
            // parent, which checks again at once.
            if (Abort || Closing)
                return;
            const QFileInfo entry = it.nextFileInfo();
            const QString name = entry.fileName();
            if (entry.isDir()) {
                // With no directory filter every folder is entered, hidden and system ones
                // included.
                if (!Project.MatchDirectory || Project.MatchDirectory(name))
                    ScanFolder(entry.filePath());
                continue;
            }
            // With no file filter every non-folder entry is listed.
            if (Project.MatchFile && !Project.MatchFile(name))
                continue;
            // A dangling link has no canonical path; it is listed as it is
            // and parked by the parser after its reads fail.
            QString path = entry.canonicalFilePath();
            if (path.isEmpty())
                path = entry.absoluteFilePath();
            if (!Files.contains(path)) {
                Files.insert(path);
                Found.append(path);
            }
        }
    }
};

} // namespace

bool TWebLexCodeManager::LoadProject(const TCodeProjectScan &project)
{
    // The guard keeps FLoaders counted for the destructor on every way out of this method.
    struct Running {
        std::atomic<int> &Count;
        explicit Running(std::atomic<int> &count) : Count(count) { ++Count; }
        ~Running() { --Count; }
    } running(FLoaders);
    FAbortLoad = false;
    {
        Lock lock(FListLock);
        // Runs on the load thread and keeps the active and locked records.
        ClearFilesForLoadLocked();
    }
    // The scan takes no lock: the editor and the parser carry on meanwhile.
    TProjectScanner scanner{project, FAbortLoad, FClosing, {}, {}, {}};
    if (!project.RootFolder.isEmpty())
        scanner.ScanFolder(project.RootFolder);
    for (const QString &library : project.LibraryFolders) {
        if (FAbortLoad || FClosing)
            break;
        if (!library.isEmpty())
            scanner.ScanFolder(library);
    }
    {
        Lock lock(FListLock);
        // Each path goes to the head, so the last path found ends up parsed first: Found [a, b]
        // gives b before a. Paths that are already live are skipped.
        for (const QString &path : std::as_const(scanner.Found))
            if (!FindLive(path))
                NewRecordAtHead(path);
        // Records found before an abort are still added; only the return value reports the abort.
        Wake();
    }
    return !FAbortLoad && !FClosing;
}

void TWebLexCodeManager::AbortLoadProject() { FAbortLoad = true; }

// ---------------------------------------------------------------- declarations

namespace {

void AddHits(const TCodeItemSortedList &list, bool everyOccurrence, const QString &fileName,
             const std::string &name, TCodeSearchRecArray &result)
{
    auto add = [&](const TCodeItem *head) {
        // With everyOccurrence the whole Next chain is listed; otherwise only the head of each
        // name.
        for (const TCodeItem *item = head; item; item = everyOccurrence ? item->Next : nullptr) {
            QString owner;
            // Members get the name of their owning class or interface; classes and interfaces
            // themselves get none.
            if (item->Kind != cikClass && item->Kind != cikInterface)
                if (const auto *members = dynamic_cast<const TCodeInterfaceContainer *>(item->Owner))
                    owner = QString::fromUtf8(members->OwnerName());
            result.append({fileName, item->Column, item->Line, item->Text(), item->Id, item->Kind, owner});
        }
    };
    // An empty name lists every entry of the list.
    if (name.empty()) {
        for (const TCodeItem *head : list)
            add(head);
        return;
    }
    const TCodeFindResult r = list.FindName(name);
    if (r.Found)
        add(list[r.Index]);
}

void AddContainerHits(const TCodeContainer &c, TCodeItemKindSet kinds, const QString &fileName,
                      const std::string &name, TCodeSearchRecArray &result)
{
    // Only variables list every occurrence; the other kinds give one hit per name.
    if (kinds & ckFunctions)
        AddHits(c.Functions, false, fileName, name, result);
    if (kinds & ckClasses)
        AddHits(c.Classes, false, fileName, name, result);
    if (kinds & ckInterfaces)
        AddHits(c.Interfaces, false, fileName, name, result);
    if (kinds & ckConstants)
        AddHits(c.Constants, false, fileName, name, result);
    if (kinds & ckVariables)
        AddHits(c.Variables, true, fileName, name, result);
}

// Depth first over every occurrence, going into the functions, variables and constants of each
// class and interface.
const TCodeItem *FindId(const TCodeItemSortedList &list, TCodeItemId id)
{
    for (const TCodeItem *head : list)
        for (const TCodeItem *item = head; item; item = item->Next) {
            if (item->Id == id)
                return item;
            if ((item->Kind == cikClass || item->Kind == cikInterface) && item->Members)
                for (const TCodeItemSortedList *members :
                     {&item->Members->Functions, &item->Members->Variables, &item->Members->Constants})
                    if (const TCodeItem *found = FindId(*members, id))
                        return found;
        }
    return nullptr;
}

} // namespace

bool TWebLexCodeManager::Search(TCodeItemKindSet kinds, TCodeSearchRecArray &result, const QString &name,
                                const QString &fileName)
{
    result.clear();
    const std::string wanted = name.toStdString();
    Lock lock(FListLock);
    for (const auto &[order, record] : FFiles) {
        // Only parsed records are searched; locked ones are skipped while completion holds them.
        if (record->State != cfsParsed)
            continue;
        if (!fileName.isEmpty() && record->FileName != fileName)
            continue;
        SearchContainer(*record->Container, record->FileName, kinds, result, wanted);
    }
    // The lock is held across the whole walk; the result reports FWorking as it stands then.
    return FWorking;
}

void TWebLexCodeManager::SearchContainer(const TCodeFileContainer &c, const QString &fileName, TCodeItemKindSet kinds,
                                         TCodeSearchRecArray &result, const std::string &name)
{
    AddContainerHits(c, kinds, fileName, name, result);
    // Members of every class and interface occurrence are searched with the same kinds and name.
    for (const TCodeItemSortedList *owners : {&c.Classes, &c.Interfaces})
        for (const TCodeItem *head : *owners)
            for (const TCodeItem *owner = head; owner; owner = owner->Next)
                if (owner->Members)
                    AddContainerHits(*owner->Members, kinds, fileName, name, result);
}

const TCodeItem *TWebLexCodeManager::ItemOf(const TCodeSearchRec &hit) const
{
    const TCodeFileContainer *container = nullptr;
    {
        Lock lock(FListLock);
        const TCodeFileItem *record = FindLive(hit.FileName);
        // Only parsed or locked records give an item; others give nullptr.
        if (!record || (record->State != cfsParsed && record->State != cfsLocked && record->State != cfsLockedDirty))
            return nullptr;
        container = record->Container.get();
    }
    // Includes are searched here as well, though Search never lists them.
    for (const TCodeItemSortedList *list : {&container->Functions, &container->Classes, &container->Interfaces,
                                            &container->Constants, &container->Variables, &container->Includes})
        if (const TCodeItem *item = FindId(*list, hit.Item))
            return item;
    return nullptr;
}

uint64_t TWebLexCodeManager::FileOfEditor(TCodeEditor *editor) const
{
    Lock lock(FListLock);
    const TCodeFileItem *record = FindByEditor(editor);
    // A missing record gives 0.
    return record ? record->Serial : 0;
}

// Polls until the record with this serial is parsed, then returns it with FListLock still held, or
// returns empty on removal or timeout.
TCodeFileAccess TWebLexCodeManager::WaitForFile(uint64_t serial, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The thread's calls to the main thread are served on each pass, so a parse waiting on one
        // can finish.
        ServeCalls();
        Lock lock(FListLock);
        TCodeFileItem *record = FBySerial.value(serial, nullptr);
        if (!record || record->State == cfsRemoved)
            return {};
        if (record->State == cfsParsed) {
            // An active file with pending edits is queued now, not left for the file-change timer,
            // and the loop waits for the new parse.
            if (record != FActive || !FActiveModified)
                return {std::move(lock), record};
            Requeue(record);
            FActiveModified = false;
            Wake();
        }
        lock.unlock();
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return {};
        // Each wait lasts at most 100 ms: a 250 ms timeout waits about 100, 100 and 50 ms. A zero
        // timeout still serves and checks once.
        FThread->WaitForCall(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                                      std::chrono::milliseconds(100)));
    }
}

TCodeFileAccess TWebLexCodeManager::CurrentFile(TCodeEditor *editor)
{
    Lock lock(FListLock);
    TCodeFileItem *record = FindByEditor(editor);
    if (!record)
        return {};
    // Any state is returned, pending ones included, with the lock moved into the result.
    return {std::move(lock), record};
}

// ---------------------------------------------------------------- completion

bool TWebLexCodeManager::IsCompletionVisible() const { return FCompletion->IsPopupVisible(); }

void TWebLexCodeManager::UpdateParamHint() { FCompletion->UpdateParamHint(); }

void TWebLexCodeManager::RequestPhpCompletion(TCodePosition caret)
{
    Lock lock(FListLock);
    if (!FActive)
        return;
    // The active file is forced to reparse at the head, and the request and caret are kept for
    // that pass.
    FCompletionRequest = 1;
    FCompletionCaret = caret;
    if (FActive->State == cfsParsed)
        SetState(FActive, cfsPending);
    else if (FActive->State == cfsParsing)
        FActive->Reparse = true;
    Reorder(FActive, true);
    Wake();
}

std::vector<const TCodeFileContainer *> TWebLexCodeManager::LockCompletionItems()
{
    std::vector<const TCodeFileContainer *> locked;
    Lock lock(FListLock);
    // Parsed records become locked and stay so until ReleaseCompletionItems; dirty ones are handed
    // over as well.
    for (auto &[order, record] : FFiles) {
        if (record->State == cfsParsed)
            SetState(record.get(), cfsLocked);
        if (record->State == cfsLocked || record->State == cfsLockedDirty)
            locked.push_back(record->Container.get());
    }
    return locked;
}

void TWebLexCodeManager::WithParsedFiles(
    const std::function<void(const std::vector<const TCodeFileContainer *> &)> &fn) const
{
    std::vector<const TCodeFileContainer *> parsed;
    // fn runs with FListLock held, and the pointers hold only inside it.
    Lock lock(FListLock);
    for (const auto &[order, record] : FFiles)
        if (record->State == cfsParsed || record->State == cfsLocked || record->State == cfsLockedDirty)
            parsed.push_back(record->Container.get());
    fn(parsed);
}

void TWebLexCodeManager::CancelPhpCompletion()
{
    Lock lock(FListLock);
    FCompletionRequest = 0;
}

void TWebLexCodeManager::DisposeContainer(std::unique_ptr<TCodeContainer> container)
{
    // A null container is ignored; any other goes to the graveyard, and the thread is woken.
    if (!container)
        return;
    Lock lock(FListLock);
    FGraveyard.push_back(std::move(container));
    ++FModelGeneration;
    Wake();
}

void TWebLexCodeManager::ReleaseCompletionItems()
{
    // The link is told first, so it stops using the containers before they are unlocked.
    FCompletion->ItemsReleased();
    Lock lock(FListLock);
    bool wake = false;
    for (auto &[order, record] : FFiles) {
        if (record->State == cfsLocked) {
            SetState(record.get(), cfsParsed);
        } else if (record->State == cfsLockedDirty) {
            SetState(record.get(), cfsPending);
            // Dirty records were edited while locked, so they go back to pending and the thread is
            // woken.
            wake = true;
        }
    }
    if (wake)
        Wake();
}

void TWebLexCodeManager::SetCompletion(TCodeCompletionLink *completion)
{
    // A null link is replaced by FNoCompletion, so FCompletion is never null; the stored options
    // are applied again.
    FCompletion = completion ? completion : &FNoCompletion;
    FCompletion->SetOptions(FCompletionOptions);
}

void TWebLexCodeManager::SetCompletionOptions(TCodeCompletionOptions options)
{
    FCompletionOptions = options;
    FCompletion->DisarmAutoTrigger();
    FCompletion->SetOptions(options);
}

// ---------------------------------------------------------------- versions and catalogue

void TWebLexCodeManager::SetHtmlVersion(int value)
{
    Lock lock(FListLock);
    FHtmlVersion = value;
}

void TWebLexCodeManager::SetCssVersion(int value)
{
    Lock lock(FListLock);
    FCssVersion = value;
}

void TWebLexCodeManager::SetPhpVersion(int value)
{
    Lock lock(FListLock);
    // Only a change of version marks the catalogue for reload; setting the same value keeps it.
    if (FPhpVersion != value)
        FCatalogueLoaded = false;
    FPhpVersion = value;
    lock.unlock();
    // Called after the lock is released.
    FCompletion->ClearLastHintName();
}

int TWebLexCodeManager::PhpVersion() const
{
    Lock lock(FListLock);
    return FPhpVersion;
}

void TWebLexCodeManager::LoadBuiltInCatalogue()
{
    if (FCatalogueLoaded)
        return;
    // Set before loading, so a failed load is not tried again until the version changes.
    FCatalogueLoaded = true;   // a failed load waits for the next version
    const int version = PhpVersion();
    QFile file(CatalogueFile);
    const bool opened = !CatalogueFile.isEmpty() && file.open(QIODevice::ReadOnly);
    // The catalogue creates and frees items: not while a parse runs.
    std::lock_guard parse(FParseLock);
    ++FModelGeneration;
    // An empty catalogue name or an open failure leaves no built-in items.
    if (!opened) {
        FBuiltIn->Clear();
        return;
    }
    try {
        FBuiltIn->LoadFromStream(file, version, {}, LexerPhpWordTable());
    } catch (...) {
        // A load that throws leaves the built-ins empty rather than half filled.
        FBuiltIn->Clear();
    }
}

// ---------------------------------------------------------------- settings

int TWebLexCodeManager::WaitAfterFileChange() const { return FFileChangeTimer->interval(); }

// Negative values become 0.
void TWebLexCodeManager::SetWaitAfterFileChange(int ms) { FFileChangeTimer->setInterval(std::max(0, ms)); }

int TWebLexCodeManager::ThreadWaitAfterProcess() const
{
    Lock lock(FListLock);
    return FWaitAfterProcess;
}

void TWebLexCodeManager::SetThreadWaitAfterProcess(int ms)
{
    Lock lock(FListLock);
    // Negative values become 0.
    FWaitAfterProcess = std::max(0, ms);
}

TCodeThreadPriority TWebLexCodeManager::ThreadPriority() const
{
    Lock lock(FListLock);
    return FPriority;
}

void TWebLexCodeManager::SetThreadPriority(TCodeThreadPriority priority)
{
    Lock lock(FListLock);
    FPriority = priority;
}

void TWebLexCodeManager::ApplySettings(const TCodeManagerSettings &settings)
{
    // Applied in this order; SetCompletionOptions disarms the auto trigger before the new options
    // apply.
    SetCompletionOptions(settings.CompletionOptions);
    SetCompletionAutoTimer(settings.CompletionAutoTimer);
    SetWaitAfterFileChange(settings.WaitAfterFileChange);
    SetThreadWaitAfterProcess(settings.ThreadWaitAfterProcess);
    SetThreadPriority(settings.ThreadPriority);
    SyntaxCheck = settings.SyntaxCheck;
}

void TWebLexCodeManager::SetCodeExplorer(TCodeExplorerLink *explorer)
{
    if (FExplorer == explorer)
        return;
    FExplorer = explorer;
    // Switching explorers clears the new one; the active file is shown only on the next switch or
    // refresh.
    if (FExplorer)
        FExplorer->Clear();
}

// ---------------------------------------------------------------- state

bool TWebLexCodeManager::Working() const
{
    Lock lock(FListLock);
    // Deferred records are not in FPending, so parked files alone do not keep this true.
    return FWorking || !FPending.empty() || FInFlight > 0;
}

int TWebLexCodeManager::PendingCount() const
{
    Lock lock(FListLock);
    // Counts only records ready to parse: not deferred, not parsing, not locked.
    return int(FPending.size());
}

TCodeFileState TWebLexCodeManager::FileState(const QString &fileName) const
{
    Lock lock(FListLock);
    const TCodeFileItem *record = FindLive(fileName);
    if (record)
        return record->State;
    // With no live record under the name, any record in list order is checked, removed ones
    // included; none at all gives cfsRemoved.
    for (const auto &[order, r] : FFiles)
        if (r->FileName == fileName)
            return r->State;
    return cfsRemoved;
}

QStringList TWebLexCodeManager::FileOrder() const
{
    QStringList names;
    // Names come head first, in the order parsing prefers.
    GetFileNames(names);
    return names;
}

TCodeEditor *TWebLexCodeManager::ActiveEditor() const
{
    Lock lock(FListLock);
    return FActive ? FActive->Editor : nullptr;
}

bool TWebLexCodeManager::ActiveModified() const
{
    Lock lock(FListLock);
    return FActiveModified;
}

// ---------------------------------------------------------------- syntax check

void TWebLexCodeManager::RestartSyntaxCheck()
{
    // Each call cancels a running check and restarts the one-second delay.
    FSyntaxCheckTimer->stop();
    FSyntaxRunner->Cancel();
    FSyntaxCheckTimer->start();
}

bool TWebLexCodeManager::SyntaxCheckPending() const { return FSyntaxCheckTimer->isActive(); }

void TWebLexCodeManager::SyntaxCheckTimerStep()
{
    // With both checks off the timer keeps ticking but does nothing.
    if (!SyntaxCheck.PhpSyntaxCheck && !SyntaxCheck.WebLexSyntaxCheck)
        return;
    // If Start fails the timer stays on and tries again on the next tick.
    if (FSyntaxRunner->Start())
        FSyntaxCheckTimer->stop();
}

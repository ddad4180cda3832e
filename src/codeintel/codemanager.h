#pragma once

// The code manager: the list of files whose PHP declarations are known
// (open documents and project files), the editors bound to them, the
// parser thread that keeps their models current, the live syntax check
// and the navigator. The rest of the program talks to code intelligence
// through this class.
//
// Threads and locks. The list lock guards the file list, every record's
// state, binding and queue place, the active record and the completion
// request; the parse lock guards the parser thread's lexer and parser and
// every change of the model (items are created and freed only under it, or
// on the main thread while the parser thread waits for it). The list lock
// is taken before the parse lock; the parser thread never holds both.
// The parser thread reaches the main thread only through calls it queues
// and waits for; the main thread never waits for the parser thread without
// serving those calls.
//
// A parsed record's container changes only on the main thread, so the main
// thread may read it between two event-loop turns without a lock. Item
// pointers must not be kept across a turn unless the record is locked.

#include "codeintel/codeeditor.h"
#include "codeintel/codemodel.h"
#include "codeintel/syntaxcheck.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QTimer;
class TMainThreadPoster;
class TCodeManagerThread;
class TCodeNavigator;
class TWebLexSyntaxCheckRunner;

enum TCodeFileState : uint8_t {
    cfsPending = 0,       // waiting to be parsed
    cfsParsing = 1,       // taken by the parser thread
    cfsParsed = 2,        // Container holds the result
    cfsRemoved = 3,       // dropped while the thread holds it; the thread frees it
    cfsLocked = 4,        // parsed, and an open completion list uses its items
    cfsLockedDirty = 5,   // locked, and to be parsed again when released
};

enum TCodeProcessState : uint8_t { cpsBegin, cpsFailed, cpsProcessing, cpsEnd };

enum TCodeCompletionOption : uint8_t {
    ccoPhpUseBuildinConstants,
    ccoSpaceCancel,
    ccoSelectFullMatch,
    ccoAutoTrigger,
    ccoHtmlTriggerTagOpen,
    ccoHtmlTriggerTagClose,
    ccoHtmlTriggerSpecialEntity,
    ccoPhpTriggerClassMethod,
    ccoPhpTriggerObjectMethod,
    ccoPhpTriggerVariable,
    ccoPhpRemoveDuplicatedVariables,
    ccoPhpShowFunctionParameters,
    ccoPhpUseKeywords,
    ccoAcceptByTab,
    ccoAcceptOnlyByEnter,
    ccoCloseIfEmpty,
    ccoPhpShowDescInParamHint,
    ccoPhpSortItems,
    ccoSelectFirstIfNoMatch,
};
using TCodeCompletionOptions = uint32_t;   // one bit per option
constexpr TCodeCompletionOptions CompletionOptionBit(TCodeCompletionOption option) { return 1u << option; }
constexpr TCodeCompletionOptions DefaultCompletionOptions =
    ((1u << 19) - 1)
    & ~(CompletionOptionBit(ccoAcceptOnlyByEnter) | CompletionOptionBit(ccoCloseIfEmpty)
        | CompletionOptionBit(ccoPhpSortItems));

enum class TCodeThreadPriority : uint8_t { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// The code explorer's expansion and scroll state of one file.
class TCodeTreeState {
public:
    virtual ~TCodeTreeState() = default;
};

// The code explorer as the manager drives it (main thread). An explorer
// that goes away first calls SetCodeExplorer(nullptr).
class TCodeExplorerLink {
public:
    virtual ~TCodeExplorerLink() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void ShowContainer(const TCodeFileContainer &container) = 0;
    virtual void Clear() = 0;
    virtual std::unique_ptr<TCodeTreeState> NewTreeState() = 0;
    virtual void SaveState(TCodeTreeState &state) = 0;
    virtual void RestoreState(const TCodeTreeState &state) = 0;
};

// Completion pop-up, its key hooks and the parameter hint as the manager
// drives them (main thread). Every step does nothing by default.
class TCodeCompletionLink {
public:
    virtual ~TCodeCompletionLink() = default;
    virtual bool IsPopupVisible() const { return false; }
    virtual void ClosePopup() {}
    virtual void DisarmAutoTrigger() {}
    virtual void ClearLastHintName() {}
    virtual void UpdateParamHint() {}
    virtual void SetOptions(TCodeCompletionOptions) {}
    // The active editor: hooks and the hint proposal go on and off it.
    virtual void AttachEditor(TCodeEditor *) {}
    virtual void DetachEditor(TCodeEditor *) {}
    // The caret parse of a completion request came back (hand-over); the
    // scope's container may be taken (DisposeContainer frees it later).
    virtual void ShowPhpCompletion(TCodeCompletionScope &, const TCodeFileContainer &) {}
    // The completion items are being released: the list must let go of them.
    virtual void ItemsReleased() {}
};

// What the program's settings give the code manager (the main window fills
// it from its settings and applies it at start and after the preferences).
struct TCodeManagerSettings {
    TCodeCompletionOptions CompletionOptions = DefaultCompletionOptions;
    int CompletionAutoTimer = 1000;
    int WaitAfterFileChange = 1500;
    int ThreadWaitAfterProcess = 0;
    TCodeThreadPriority ThreadPriority = TCodeThreadPriority::Normal;
    TWebLexSyntaxCheckSettings SyntaxCheck;
};

// One listed file. Fields are read and written under the list lock, except
// Container (swapped on the main thread only) and TreeState (main thread).
struct TCodeFileItem {
    QString FileName;
    TCodeFileState State = cfsPending;
    bool Opened = false;
    TCodeEditor *Editor = nullptr;
    std::unique_ptr<TCodeFileContainer> Container;
    std::unique_ptr<TCodeTreeState> TreeState;

    uint64_t Serial = 0;    // never reused: names a record across unlocks
    bool Reparse = false;   // changed while the thread was parsing it
    int64_t Order = 0;      // place in the list, smaller nearer the head
    int Failures = 0;       // reads failed in a row
    bool Deferred = false;  // out of the queue until RetryAt (parked when never)
    std::chrono::steady_clock::time_point RetryAt{};
};

// A project to load: its folders and its parser filters (empty: all).
struct TCodeProjectScan {
    QString RootFolder;
    QStringList LibraryFolders;
    std::function<bool(const QString &fileName)> MatchFile;
    std::function<bool(const QString &folderName)> MatchDirectory;
};

// The list lock held for a caller (WaitForFile), with the record it waited for.
struct TCodeFileAccess {
    std::unique_lock<std::mutex> Lock;
    TCodeFileItem *Record = nullptr;
    explicit operator bool() const { return Lock.owns_lock() && Record; }
};

class TWebLexCodeManager : public QObject {
    Q_OBJECT
public:
    // poster: how the parser thread reaches the main thread (default: the
    // Qt event loop); tests drive it by hand.
    explicit TWebLexCodeManager(QObject *parent = nullptr, TMainThreadPoster *poster = nullptr);
    ~TWebLexCodeManager() override;

    // ---- files (main thread)
    // With an editor, the file is bound to it at once (as SetFileEditor).
    void AddFile(const QString &fileName, TCodeEditor *editor = nullptr);
    void SetFileEditor(const QString &fileName, TCodeEditor *editor);
    // False when the editor is the active one already.
    bool SetActiveEditor(TCodeEditor *editor);
    void EditorChanged(TCodeEditor *editor);
    void RenameFile(const QString &newName, TCodeEditor *editor);
    void RemoveEditor(TCodeEditor *editor);
    void RemoveFile(const QString &fileName);
    void ClearFiles();
    void GetFileNames(QStringList &names) const;

    // ---- projects: LoadProject runs on the project-load thread
    // The caller empties the list first (ClearFiles, main thread). The load
    // drops what was registered since, except the active record and the
    // records a completion list holds, which only the main thread may let
    // go. The folders are scanned without the list lock; the files found go
    // in at the head of the list in one short locked step. Paths are made
    // canonical (symbolic links resolved, each folder visited once) and
    // compared exactly. False when aborted. The manager's destruction aborts
    // a running load and waits until the call has returned.
    bool LoadProject(const TCodeProjectScan &project);
    void AbortLoadProject();

    // ---- declarations (main thread)
    // Every parsed record, or the one named fileName; items named name when
    // it is given. True while the parser thread is working (more to come).
    bool Search(TCodeItemKindSet kinds, TCodeSearchRecArray &result, const QString &name = {},
                const QString &fileName = {});
    static void ClearSearchResult(TCodeSearchRecArray &result) { result.clear(); }
    // The hits of one file's container, in the order Search gives them.
    static void SearchContainer(const TCodeFileContainer &container, const QString &fileName, TCodeItemKindSet kinds,
                                TCodeSearchRecArray &result, const std::string &name = {});
    // The item of a search hit while its file is still parsed as it was;
    // valid until the next event-loop turn.
    const TCodeItem *ItemOf(const TCodeSearchRec &hit) const;

    // The record bound to the editor (0: none).
    uint64_t FileOfEditor(TCodeEditor *editor) const;
    // Waits until the record is parsed and current, serving the parser
    // thread's calls; on success returns with the list lock held.
    TCodeFileAccess WaitForFile(uint64_t serial, int timeoutMs);
    // The record bound to the editor as it is now, without waiting; the
    // list lock held on success (the record need not be parsed).
    TCodeFileAccess CurrentFile(TCodeEditor *editor);

    // ---- completion (main thread)
    bool IsCompletionVisible() const;
    void UpdateParamHint();
    // Asks for a caret parse of the active file; it goes first in the queue.
    void RequestPhpCompletion(TCodePosition caret);
    // A completion list draws on the parsed records: lock them all. Gives
    // the containers of the locked records.
    std::vector<const TCodeFileContainer *> LockCompletionItems();
    void ReleaseCompletionItems();
    // Runs fn under the list lock with the containers of the parsed and
    // locked records (they stay as they are while it runs).
    void WithParsedFiles(const std::function<void(const std::vector<const TCodeFileContainer *> &)> &fn) const;
    // Forgets a PHP completion request not handed over yet.
    void CancelPhpCompletion();
    // A container taken from the model, freed where items may be freed.
    void DisposeContainer(std::unique_ptr<TCodeContainer> container);
    // Changes whenever declarations may have been freed (hand-overs, removed
    // files, the catalogue); item pointers kept across it are stale.
    uint64_t ModelGeneration() const { return FModelGeneration.load(); }

    // ---- lexer versions and the catalogue
    void SetHtmlVersion(int value);
    void SetCssVersion(int value);
    void SetPhpVersion(int value);
    int PhpVersion() const;
    QString CatalogueFile;   // the catalogue document (empty: none)
    // Loads the catalogue for the PHP version when it is not loaded yet
    // (once per version, even when loading fails). Main thread.
    void LoadBuiltInCatalogue();
    bool CatalogueLoaded() const { return FCatalogueLoaded; }
    TCodeBuiltInContainer &BuiltIn() { return *FBuiltIn; }

    // ---- settings
    int WaitAfterFileChange() const;
    void SetWaitAfterFileChange(int ms);
    int ThreadWaitAfterProcess() const;
    void SetThreadWaitAfterProcess(int ms);
    TCodeThreadPriority ThreadPriority() const;
    void SetThreadPriority(TCodeThreadPriority priority);
    TCodeCompletionOptions CompletionOptions() const { return FCompletionOptions; }
    void SetCompletionOptions(TCodeCompletionOptions options);
    int CompletionAutoTimer() const { return FCompletionAutoTimer; }
    void SetCompletionAutoTimer(int ms) { FCompletionAutoTimer = ms; }
    TWebLexSyntaxCheckSettings SyntaxCheck;
    void ApplySettings(const TCodeManagerSettings &settings);

    void SetCodeExplorer(TCodeExplorerLink *explorer);
    TCodeExplorerLink *CodeExplorer() const { return FExplorer; }
    void SetCompletion(TCodeCompletionLink *completion);
    TCodeNavigator &Navigator() { return *FNavigator; }

    // ---- state, for the status line, tests and benchmarks
    bool Working() const;
    int PendingCount() const;
    TCodeFileState FileState(const QString &fileName) const;
    QStringList FileOrder() const;   // names from the head of the list
    TCodeEditor *ActiveEditor() const;
    bool ActiveModified() const;
    TCodeItemManager &ItemManager();
    // Held by whoever borrows the parser's lexer or changes the model.
    std::mutex &ParseLock() { return FParseLock; }
    // Runs the calls the parser thread is waiting for (the queued trigger
    // does this too).
    void ServeCalls();
    // The timers' steps, callable directly.
    void FileChangeTimerStep();
    void SyntaxCheckTimerStep();
    bool SyntaxCheckPending() const;
    TWebLexSyntaxCheckRunner &SyntaxCheckRunner() { return *FSyntaxRunner; }

signals:
    void ThreadStatus(bool working);
    void Process(const QString &fileName, TCodeProcessState state);
    void WebLexSyntaxCheck(const TCodeSyntaxErrorItems &errors);
    void PhpSyntaxCheck(const TCodeSyntaxErrorItems &errors);
    void UserItemsCheck(const TCodeUserItems &todo, const TCodeUserItems &bug);

private:
    friend class TCodeManagerThread;
    friend class TWebLexSyntaxCheckRunner;
    using Lock = std::unique_lock<std::mutex>;
    using FileMap = std::map<int64_t, std::unique_ptr<TCodeFileItem>>;

    // List-lock helpers.
    TCodeFileItem *FindLive(const QString &fileName) const;
    TCodeFileItem *FindByEditor(const TCodeEditor *editor) const;
    TCodeFileItem *NewRecordAtHead(const QString &fileName);
    void BindEditor(TCodeFileItem *record, TCodeEditor *editor, std::unique_ptr<TCodeTreeState> state);
    // Forgets the editor when it goes; restarts the syntax check.
    void WatchEditor(TCodeEditor *editor);
    void SetState(TCodeFileItem *record, TCodeFileState state);
    void Reorder(TCodeFileItem *record, bool toHead);
    void Requeue(TCodeFileItem *record);   // the file-change timer's rule
    void Unbind(TCodeFileItem *record);
    void Drop(TCodeFileItem *record);      // frees or marks removed
    std::unique_ptr<TCodeFileItem> Extract(TCodeFileItem *record);
    void DetachActive();                   // list lock held; UI steps queued in FDetachedEditor
    void ClearFilesLocked();
    void ClearFilesForLoadLocked();
    void ForgetEditor(TCodeEditor *editor);
    void Wake();
    void RestartSyntaxCheck();
    void AfterDetach();                    // the UI steps of a detach, lock released
    void ShowActiveInExplorer();

    // Parser-thread side (called by TCodeManagerThread).
    void Defer(TCodeFileItem *record);
    void ReleaseDueRecords(std::chrono::steady_clock::time_point now);
    std::chrono::steady_clock::time_point NextRetry() const;
    void connectNotify(const QMetaMethod &signal) override;
    std::atomic<bool> FProcessListened{false};

    std::unique_ptr<TCodeItemManager> FItems;   // outlives every container
    mutable std::mutex FListLock;
    std::mutex FParseLock;

    FileMap FFiles;
    std::map<int64_t, TCodeFileItem *> FPending;       // pending and not deferred, by order
    QHash<QString, TCodeFileItem *> FByName;           // live records
    QHash<uint64_t, TCodeFileItem *> FBySerial;
    std::vector<TCodeFileItem *> FBound;               // records with an editor
    std::vector<TCodeFileItem *> FDeferred;            // failed reads waiting to be retried
    std::vector<std::unique_ptr<TCodeContainer>> FGraveyard;   // freed by the thread
    std::atomic<uint64_t> FModelGeneration{1};
    int64_t FHeadOrder = 0;
    int64_t FTailOrder = 0;
    uint64_t FNextSerial = 1;

    TCodeFileItem *FActive = nullptr;
    bool FActiveModified = false;
    TCodeEditor *FDetachedEditor = nullptr;   // left active by the last detach
    bool FDetachedExplorer = false;
    int FCompletionRequest = 0;               // 0 none, 1 requested, 2 being parsed
    TCodePosition FCompletionCaret;

    // Lexer versions, applied by the thread before its next parse.
    int FHtmlVersion = 1;
    int FCssVersion = 1;
    int FPhpVersion = 1;
    int FWaitAfterProcess = 0;
    TCodeThreadPriority FPriority = TCodeThreadPriority::Normal;
    bool FWorking = false;
    int FInFlight = 0;   // records in cfsParsing (parsed, not yet handed over)
    std::atomic<bool> FAbortLoad{false};
    std::atomic<int> FLoaders{0};   // LoadProject calls running
    std::atomic<bool> FClosing{false};

    bool FDestroying = false;
    bool FCatalogueLoaded = false;
    TCodeCompletionOptions FCompletionOptions = DefaultCompletionOptions;
    int FCompletionAutoTimer = 1000;

    TCodeExplorerLink *FExplorer = nullptr;
    TCodeCompletionLink FNoCompletion;
    TCodeCompletionLink *FCompletion = &FNoCompletion;

    QTimer *FFileChangeTimer = nullptr;
    QTimer *FSyntaxCheckTimer = nullptr;
    std::unique_ptr<TCodeManagerThread> FThread;
    std::unique_ptr<TCodeBuiltInContainer> FBuiltIn;
    std::unique_ptr<TCodeNavigator> FNavigator;
    std::unique_ptr<TWebLexSyntaxCheckRunner> FSyntaxRunner;
    QHash<TCodeEditor *, QMetaObject::Connection> FEditorWatch;
};

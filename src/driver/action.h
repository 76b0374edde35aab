#pragma once
// A step of a batch, and the batch itself. Windows build a TActionList, fill
// it with actions and hand it to the driver, which runs the steps on its
// thread and the hooks on the main thread.

#include <mutex>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TKelvoDriver;
class TActionList;

class TAction {
public:
    explicit TAction(QString caption = QString()) : Caption(std::move(caption)) {}
    virtual ~TAction() = default;

    // Main thread, before Execute; false stops the batch.
    virtual bool callBefore() { return true; }
    // Driver thread.
    virtual bool Execute() = 0;
    // Main thread, after Execute (also when it raised); false stops the batch.
    virtual bool callAfter() { return true; }

    TKelvoDriver* Driver() const;
    TActionList* List() const { return m_list; }
    bool AlwaysRun() const { return m_alwaysRun; }

    void Abort();
    bool Aborted() const;
    // Raises "Прервано пользователем" once Abort was called.
    void CheckAbort() const;

    QString Caption;

private:
    friend class TActionList;
    TActionList* m_list = nullptr;
    bool m_alwaysRun = false;
    // A session start the driver put in; it goes before the end event.
    bool m_inserted = false;
    mutable std::mutex m_abortLock;
    bool m_aborted = false;
};

class TActionList {
public:
    using TOnActionEnd = std::function<void(TActionList* list, const QString& errText)>;

    // A driver whose session is not started gets a session start first.
    explicit TActionList(TKelvoDriver* driver, QString caption = QString());
    ~TActionList();

    // Takes ownership; position -1 appends.
    TAction* Add(std::unique_ptr<TAction> action, bool alwaysRun = false, int position = -1);
    template <class T, class... Args> T* Add(Args&&... args)
    {
        return static_cast<T*>(Add(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    int Count() const { return static_cast<int>(m_actions.size()); }
    TAction* At(int i) const { return m_actions[static_cast<size_t>(i)].get(); }

    TKelvoDriver* Driver() const { return m_driver; }

    QString Caption;
    QString ErrText;
    TOnActionEnd OnActionEnd;

private:
    friend class TBatchRunner;
    void InsertSessionStart(int position);
    bool IsInsertedSessionStart(int position) const;
    // Every session start the driver put in, wherever it stands now.
    void RemoveSessionStarts();

    TKelvoDriver* m_driver;
    std::vector<std::unique_ptr<TAction>> m_actions;
};

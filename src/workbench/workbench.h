#pragma once
// What the windows share, without a widget: the driver and its link, the
// parameter catalogue, the configuration read from the device with its
// reference copy, the device ID, the secure-mode password, the three service
// writes and the transfer mode. Pages and dialogs work through it and report
// through its status interface; the main window implements that interface
// and keeps only what is a window's.

#include "model/conf_rec.h"
#include "model/param.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TActionList;
class TJournalBook;
class TKelvoDriver;
class TLinkControl;
class TStatusReport;

class TWorkbench : public QObject {
    Q_OBJECT
public:
    static constexpr int kKeepAliveMs = 3000;
    // What a batch's end handler gets: the batch's error text, empty on success.
    using TBatchEnd = std::function<void(const QString& errText)>;
    using TDone = std::function<void(bool ok)>;

    // A driver without a channel until the link type is applied (the
    // channel dialog does that), Errors.ini from the program's files, and
    // the device master key from the settings (a malformed one is warned of).
    explicit TWorkbench(TStatusReport& status, QObject* parent = nullptr);
    // Saves the link's settings and stops the driver.
    ~TWorkbench() override;

    TKelvoDriver& Driver() const { return *m_driver; }
    TLinkControl& Link() const { return *m_link; }
    TStatusReport& Status() const { return m_status; }
    TParamList& Catalogue() { return m_catalogue; }
    // The fill, event and measurement journals the pages show.
    TJournalBook& Journals() const { return *m_journals; }
    bool LinkOpen() const;
    bool IsTcpLink() const;

    // --- batches
    std::unique_ptr<TActionList> NewBatch(const QString& caption = QString()) const;
    // Hands the batch to the driver; onEnd runs on the main thread with the
    // batch's error text, and afterwards BatchEnded is emitted. False, with
    // "Драйвер занят" reported, when another batch runs.
    bool RunBatch(std::unique_ptr<TActionList> batch, TBatchEnd onEnd);
    // The same, with the modal progress box showing text until the batch's
    // end: returns once it has closed.
    bool RunBatchWithProgress(std::unique_ptr<TActionList> batch, const QString& progress, TBatchEnd onEnd);
    // Runs then once the driver has let its batch go; at once when idle.
    void WhenIdle(std::function<void()> then);
    // No batch runs and nothing waits to run after one.
    bool Idle() const;
    // True, with "Драйвер занят" reported, while a batch runs.
    bool RefusedWhileBusy();

    // --- the device
    // The ID field's text; the driver's destination ID follows it (0 when
    // it is empty or not a number).
    QString IdText() const { return m_idText; }
    void SetIdText(const QString& text);
    // Put into the ID field when the channel dialog closes and when the
    // transfer mode ends: a TCP controller's ID, or the ID the field had.
    QString SavedId() const { return m_savedId; }
    void SetSavedId(const QString& text) { m_savedId = text; }
    // "Считать ID-номер" (with the link open). done runs at the end of the
    // read, with whether an ID came.
    void ReadDeviceId(TDone done = {});
    // The identification before a service window's exchange: then runs at
    // once while the driver knows the device's ID; otherwise after reading
    // it as "Считать ID-номер" does, once the driver is idle. Without an ID
    // afterwards nothing runs (the read has reported why).
    void WithDeviceId(std::function<void()> then);
    // "Считать конфигурацию", after the ID when there is none; listeners
    // hear ConfigReadDone. done runs at the end of the read.
    void ReadConfig(TDone done = {});
    // then runs, once the driver is idle, when a configuration of the
    // current device is there: at once, or after asking and reading it.
    void EnsureConfigRead(std::function<void()> then);
    TConfRec& Conf() { return m_conf; }
    // What the device holds, as last read or written: what Conf is compared with.
    TConfRec& ConfReference() { return m_confRef; }
    bool ConfigRead() const { return m_configRead; }
    // The protocol names of the last configuration read (at least one).
    const QStringList& ProtocolNames() const { return m_protocolNames; }

    // --- the link as the status bar shows it
    // "Канал связи установлен", or the warning that it is not; then the panel.
    void ReportLinkState();
    // The port, or the controller chosen on TCP, marked down while closed.
    void ShowLinkPanel();

    // --- secure mode
    bool Secure() const;
    bool HasKey() const;
    // What the password box shows for a key in force: never the password.
    static QString KeyInForcePreset();
    // "Ввод/сброс пароля" answered with text: empty clears the key, the
    // preset keeps the key in force, anything else is the new password.
    void EnterPassword(const QString& text);

    // --- the service writes; each reports its outcome itself
    void WriteAdminPassword(QString typed);
    // The serial port's speed while it is the link; 0 otherwise.
    int SerialRate() const;
    // The port follows the controller once it has taken the speed.
    void WriteControlSpeed(const QString& chosen);
    // The new key stays pending in the cipher until the controller took it.
    void ChangeDevicePassword(const QString& password);

    // --- transfer mode: the connected controller passes the line on
    bool TransferMode() const { return m_transferMode; }
    bool KeepAliveRunning() const;
    void EnterTransferMode();
    // Back to the controller on the line: the saved ID into the field.
    void ShowDirectMode();
    // Leaving counts down without keep-alives, after one last one; a
    // count that is called off goes on with them.
    void PauseKeepAlive();
    void ResumeKeepAlive();

signals:
    // The link was opened or closed, or another one chosen.
    void LinkStateChanged(bool open);
    // After every configuration read, successful or not.
    void ConfigReadDone(bool ok);
    // After every batch run through RunBatch.
    void BatchEnded();
    void IdTextChanged(const QString& text);
    void TransferModeChanged(bool on);
    void SecureChanged(bool on);

private:
    bool Start(std::unique_ptr<TActionList> batch, TBatchEnd onEnd, bool withProgress);
    void RunIdleCalls();
    void StartConfigRead(TDone done);
    void WriteServiceRegister(qint32 reg, quint8 valType, const QVariant& value, const QString& caption, const QString& success,
                              std::function<void()> afterSuccess);
    void KeepAlive();

    TStatusReport& m_status;
    std::unique_ptr<TKelvoDriver> m_driver;
    TLinkControl* m_link;
    TParamList m_catalogue;
    TJournalBook* m_journals;
    TConfRec m_conf;
    TConfRec m_confRef;
    bool m_configRead = false;
    QStringList m_protocolNames;
    QString m_idText;
    QString m_savedId;
    bool m_transferMode = false;
    QTimer* m_keepAlive;
    std::vector<std::function<void()>> m_whenIdle;
    bool m_closing = false;
};

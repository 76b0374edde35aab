#pragma once
// "Лог устройства": the controller's own log, all of it or its last
// kilobytes, read while the engineer watches the byte count and may stop it,
// then shown as text (code page 1251, NUL bytes as "?") to copy or save.
// Made once with the main window; it keeps the last log while hidden and
// never blocks the main window.

#include "journals/journal_progress.h"
#include "journals/local_db.h"

#include <QByteArray>
#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TAction;
class TWorkbench;

class Tf740Log : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxKb = 4096;

    explicit Tf740Log(TWorkbench& bench, QWidget* parent = nullptr);

    // bReadClick: "Считать" starts a read, "Стоп" stops the one running.
    void ReadOrStop();
    bool Reading() const { return m_running != nullptr; }
    // The bytes shown (NUL bytes already "?"), as a save writes them.
    const QByteArray& Buffer() const { return m_buffer; }
    // "Сохранить в файл...": asks for the file, then SaveTo.
    void SaveToFile();
    // Empty on success; otherwise the box's text, naming the path and why.
    QString SaveTo(const QString& path) const;
    QString ErrorText() const;
    // The menu entries as they stand for the viewer's state now.
    void UpdateMenu();

    QPlainTextEdit* Viewer = nullptr;
    QCheckBox* chLast = nullptr;
    QSpinBox* seCount = nullptr;
    QLabel* lError = nullptr;
    QPushButton* bRead = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* pmiSelectAll = nullptr;
    QAction* pmiCopy = nullptr;
    QAction* pmiSaveAll = nullptr;
    QAction* pmiClear = nullptr;

private:
    void StartRead();
    void ReadEnded(const QString& errText);
    void ShowOutcome(const QString& text, const QColor& color);
    void SetBuffer(const QByteArray& bytes);

    TWorkbench& m_bench;
    TLocalDB m_db;
    TJournalProgress m_progress;
    // The read running now, to stop it; it lives in the driver's batch until
    // the batch's end, which forgets it.
    TAction* m_running = nullptr;
    QByteArray m_buffer;
};

#pragma once
// The progress box shown while a batch runs: a large first line and an
// optional small second one. It is modal: the caller's code goes on only once
// the box closes, while events - and so the batch's end handler, which closes
// it - keep being processed. The user cannot close it.

#include <QDialog>

class QLabel;

class TfProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfProgress(QWidget* parent = nullptr);

    // Returns when HideProgress closes the box.
    void ShowProgress(const QString& text);
    void SetDetail(const QString& text);
    void HideProgress();

    QString Text() const;
    QString Detail() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_text;
    QLabel* m_detail;
    bool m_canClose = true;
};

// The program's one progress box, created on first use.
TfProgress& ProgressBox();
void ShowProgress(const QString& text);
void SetDetail(const QString& text);
void HideProgress();

#pragma once
// A key filter for edits that take only some characters as typed: other
// printable keys are swallowed, editing and control keys pass.

#include <QObject>
#include <QString>

class TTypedKeys : public QObject {
    Q_OBJECT
public:
    TTypedKeys(QString allowed, QObject* parent) : QObject(parent), m_allowed(std::move(allowed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_allowed;
};

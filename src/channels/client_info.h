#pragma once
// What is known of one controller that dialled in: the ID it reported (0
// until it does), the peer's IP address and its name. The driver thread
// reads it for its log lines while the main thread's socket events change
// it, so every read and write goes through one process-wide lock.

#include <QString>

class TClientInfo {
public:
    TClientInfo() = default;
    TClientInfo(quint32 id, const QString& address, const QString& name);
    TClientInfo(const TClientInfo& other);
    TClientInfo& operator=(const TClientInfo& other);

    quint32 ID() const;
    void SetID(quint32 id);
    QString Address() const;
    void SetAddress(const QString& address);
    QString Name() const;
    void SetName(const QString& name);

    // "name (ID: n)"; without a name "address (ID: n)"; without an ID the
    // address alone.
    QString DisplayText() const;

    // Whether a connection that reported id and name is the controller this
    // info wants: an ID other than 0 must be equal, a name that is not empty
    // too. Nothing wanted matches every connection.
    bool Matches(quint32 id, const QString& name) const;

private:
    quint32 m_id = 0;
    QString m_address;
    QString m_name;
};

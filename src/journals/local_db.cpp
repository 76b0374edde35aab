/*
 * Holds the journals read in one run as lists in memory and writes a diagnostic line for each
 * record added while the log is on. The readers call AddWallet, AddFill and AddEvent on the driver
 * thread. The window reads through the position accessors, which return null out of range, and the
 * Fire methods call the optional callbacks. SaveDevLog appends the controller's log bytes to a
 * file named by the controller number.
 */
#include "journals/local_db.h"

#include "journals/event_types.h"
#include "journals/journal_text.h"
#include "journals/program_folder.h"
#include "protocol/exceptions.h"
#include "trace/kelvo_log.h"

#include <QDir>
#include <QFile>

// An empty folder argument means ProgramFolder(). m_folder is declared before m_log, so it is
// already set when the log is built with it.
TLocalDB::TLocalDB(const QString& folder)
    : m_folder(folder.isEmpty() ? ProgramFolder() : folder),
      m_log(std::make_unique<TKelvoLog>(QStringLiteral("dmLog"), kLogSizeLimit, m_folder))
{
}

TLocalDB::~TLocalDB() = default;

void TLocalDB::Clear()
{
    m_wallets.clear();
    m_fills.clear();
    m_events.Clear();
    m_devLog.clear();
    m_wallet255 = false;
}

void TLocalDB::AddWallet(qint32 code)
{
    // The new wallet's position is the list size before appending, so positions run 0, 1, 2 in the
    // order the wallets were read.
    const qint32 position = WalletCount();
    WriteLine(QStringLiteral("Считан кошелек №%1: %2").arg(position).arg(code));
    TWalletRec w;
    w.Code = code;
    w.Position = position;
    m_wallets.append(w);
}

const TWalletRec* TLocalDB::Wallet(int position) const
{
    return position >= 0 && position < m_wallets.size() ? &m_wallets[position] : nullptr;
}

const TWalletRec* TLocalDB::FindWallet(qint32 code) const
{
    // A linear search; with duplicate codes, the wallet added first wins.
    for (const TWalletRec& w : m_wallets)
        if (w.Code == code)
            return &w;
    return nullptr;
}

void TLocalDB::EnsureWallet(qint32 code)
{
    if (!FindWallet(code))
        AddWallet(code);
}

bool TLocalDB::AddFill(const TFillInput& in, bool storeExternal)
{
    // Any position outside the list fails unless it is 255, which is stored as wallet -1 and sets
    // the wallet-255 mark.
    if (in.Wallet < 0 || in.Wallet >= WalletCount()) {
        if (in.Wallet != 255) {
            WriteLine(QStringLiteral("Попытка добавить запись о наливе по несуществующему кошельку. Операция прервана"));
            throw EKelvoException(QStringLiteral("Попытка добавить запись о наливе по несуществующему кошельку"));
        }
        m_wallet255 = true;
        WriteLine(QStringLiteral("!!!Добавлена запись о наливе по несуществующему кошельку"));
    }
    if (LogEnabled()) {
        const QString card = in.Card2.isEmpty() ? in.Card : in.Card + QStringLiteral(" & ") + in.Card2;
        // A raw mass of -10000 is written as "-".
        const QString mass = in.Mass.Raw == -10000 ? QStringLiteral("-") : AmountText(in.Mass);
        WriteLine(QStringLiteral("Считана запись о наливе №%1: устройство %2, карта %3, кошелек %4, дата %5, "
                                 "налито %6 л (%7 кг), тип %8, суммарник %9 л, адрес рукава %10, номер стороны %11, "
                                 "номер рукава %12, вид топлива %13, ID отпуска %14, номер емкости %15, "
                                 "идентификатор налива: %16")
                      .arg(QString::number(FillCount()), in.Device, card, QString::number(in.Wallet),
                           MomentText(in.Moment), QString::asprintf("%g", in.Volume.ToDouble()), mass,
                           QString::number(in.FillType), QString::asprintf("%g", in.Totaliser.ToDouble()),
                           QString::number(in.HoseAddr), QString::number(in.Side), QString::number(in.Hose),
                           QString::number(in.Fuel), QString::number(in.OrderId), QString::number(in.Tank),
                           QString::number(in.FillId)));
    }
    // The log line comes before this check, so an external fill still appears in the log although
    // it is not stored.
    if (!storeExternal && in.FillType == 1) {
        WriteLine(QStringLiteral("  запись извне, не сохраняем"));
        return false;
    }
    TFillRec f;
    // Texts are cut to 40 characters. The byte fields and OrderId keep only their low bits through
    // plain conversion, so an OrderId of 2^32+5 becomes 5.
    f.Card = in.Card.left(kFillTextLength);
    f.Card2 = in.Card2.left(kFillTextLength);
    f.Wallet = in.Wallet == 255 ? -1 : in.Wallet;
    f.Moment = in.Moment;
    f.Volume = in.Volume;
    f.Mass = in.Mass;
    f.Totaliser = in.Totaliser;
    f.Device = in.Device.left(kFillTextLength);
    f.HoseAddr = quint8(in.HoseAddr);
    f.Side = quint8(in.Side);
    f.Hose = quint8(in.Hose);
    f.Tank = quint8(in.Tank);
    // A fuel of -1 becomes 255 through the quint8 conversion.
    f.Fuel = quint8(in.Fuel);
    f.OrderId = qint32(in.OrderId);
    f.FillType = in.FillType;
    f.FillId = in.FillId;
    f.RecordNo = in.RecordNo;
    m_fills.append(f);
    return true;
}

const TFillRec* TLocalDB::Fill(int i) const
{
    return i >= 0 && i < m_fills.size() ? &m_fills[i] : nullptr;
}

void TLocalDB::AddEvent(const TEventRec& event)
{
    if (LogEnabled())
        WriteLine(QStringLiteral("Считана запись о событии: дата: %1, тип: %2 (%3),\tID: %4, инфо: %5")
                      .arg(PackedMomentText(event.Moment), QString::number(event.Type), EventTag(event),
                           QString::number(event.Number), EventInfo(event)));
    m_events.Append(event);
}

const TEventRec* TLocalDB::Event(int i) const
{
    return i >= 0 && i < m_events.Count() ? &m_events[i] : nullptr;
}

QString TLocalDB::DevLogPath() const
{
    // Built from ControllerNumber at call time, so the number must be set before the log is saved.
    return QDir(m_folder).filePath(QStringLiteral("Dev740Logs/%1.txt").arg(ControllerNumber));
}

bool TLocalDB::SaveDevLog() const
{
    if (m_devLog.isEmpty())
        return true;
    // The folder is made on demand. A failure to make it, to open the file, to write every byte or
    // to flush returns false.
    if (!QDir(m_folder).mkpath(QStringLiteral("Dev740Logs")))
        return false;
    QFile file(DevLogPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(m_devLog) == m_devLog.size() && file.flush();
}

void TLocalDB::FireFillsRead()
{
    if (OnFillsRead)
        OnFillsRead(*this);
}

void TLocalDB::FireLevelsRead()
{
    if (OnLevelsRead)
        OnLevelsRead(*this);
}

void TLocalDB::FireEventsRead()
{
    if (OnEventsRead)
        OnEventsRead(*this);
}

bool TLocalDB::LogEnabled() const
{
    return m_log->Enabled();
}

void TLocalDB::WriteLine(const QString& text)
{
    if (LogEnabled())
        m_log->WriteLine(text);
}

void TLocalDB::WriteMessage(const QString& text)
{
    // The empty message goes straight to the log; the text then goes through WriteLine, which
    // checks the switch again.
    if (LogEnabled())
        m_log->WriteMessage(QString());
    WriteLine(text);
}

void TLocalDB::WriteHeader(int kind, const QString& text)
{
    if (!LogEnabled())
        return;
    if (kind == 0) {
        // Both bars are 67 characters wide; kind 0 also stamps the current local date and time.
        const QString bar(67, QLatin1Char('|'));
        WriteLine(bar);
        WriteLine(QStringLiteral("||  ") + MomentText(QDateTime::currentDateTime()));
        WriteLine(QStringLiteral("||  ") + text);
        WriteLine(bar);
    } else if (kind == 1) {
        const QString bar(67, QLatin1Char('-'));
        WriteLine(bar);
        WriteLine(QStringLiteral("- ") + text);
        WriteLine(bar);
    } else {
        WriteLine(text);
    }
}

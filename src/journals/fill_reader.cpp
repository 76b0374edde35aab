/*
 * Reads the controller's fill journal into the store in the action's three calls. callBefore
 * writes the header and clears the store. Execute reads the preliminary registers, then the
 * wallets, then the fills. callAfter calls FireFillsRead and gathers the warnings into the
 * driver's error list. The preliminary registers give the working state, the journal length, the
 * wallet count, the controller id, the update counter, an optional first fill identifier and the
 * device name. Fills come through one table read whose callbacks store each record as it arrives,
 * so records read before a failure stay in the store.
 */
#include "journals/fill_reader.h"

#include "driver/kelvo_driver.h"
#include "journals/fill_record.h"
#include "journals/journal_progress.h"
#include "journals/local_db.h"
#include "journals/program_folder.h"

#include <QStringList>

namespace {

const QString kPreCaption = QStringLiteral("Запрос предварительных данных");
const QString kWalletsCaption = QStringLiteral("Читаем кошельки");
const QString kFillsCaption = QStringLiteral("Читаем наливы");
const QString kNotWorking = QStringLiteral("база не в рабочем режиме...");
const QString kWalletsFailed = QStringLiteral("Ошибка при чтении кошельков");
const QString kFillsFailed = QStringLiteral("Ошибка при чтении наливов");
// A wallet number is a byte and 255 stands for none.
constexpr qint32 kMaxWallets = 255;

struct TPreReg {
    qint32 Reg;
    quint8 Type;
    bool Required;
};

// The registers asked first, in this order. Those from 698 on are not used
// further; an error code on them is no failure, a value of another kind is.
constexpr TPreReg kPre[] = {
    {1, vtInteger, true},     {55, vtInteger, true},  {507, vtString, false}, {7, vtInteger, true},
    {2, vtInteger, true},     {52, vtInt64, true},    {113, vtInteger, true}, {632, vtInt64, false},
    {698, vtInteger, false},  {731, vtInteger, false}, {54, vtInteger, false}, {367, vtInteger, false},
    {53, vtInteger, false},   {695, vtString, false},
};
// These are positions in kPre and must follow its order: state is register 1, name 507, count 7,
// wallets 2, id 52, updates 113 and first fill id 632. ppVariant is never read back.
enum TPrePosition { ppState, ppVariant, ppName, ppCount, ppWallets, ppId, ppUpdates, ppFirstFillId };

} // namespace

// HasFirstFillId needs register 632 to answer without error and with a value; HasName needs only
// an answer without error.
struct TActionRead::TPreliminary {
    qint32 State = 0;
    qint32 Count = 0;
    qint32 Wallets = 0;
    qint64 Id = 0;
    qint32 Updates = 0;
    bool HasFirstFillId = false;
    qint64 FirstFillId = 0;
    bool HasName = false;
    QString Name;
};

TActionRead::TActionRead(TLocalDB* db, TJournalProgress* progress)
    : TAction(QStringLiteral("Чтение журнала наливов")), m_db(db), m_progress(progress)
{
}

bool TActionRead::callBefore()
{
    // A device id of 0 leaves the id out of the header. Execute later replaces ControllerNumber
    // with register 52.
    const quint32 id = Driver()->DeviceId();
    QString header = QStringLiteral("ВЫГРУЗКА ЖУРНАЛА НАЛИВОВ ");
    if (id != 0)
        header += QStringLiteral("(DevID: %1)").arg(id);
    m_db->ControllerNumber = id;
    m_db->WriteHeader(0, header);
    // -1 means no start index and no update counter until Execute sets them.
    m_db->StartIndex = -1;
    m_db->UpdateCounter = -1;
    m_db->Clear();
    return true;
}

TActionRead::TPreliminary TActionRead::ReadPreliminary()
{
    TKelvoDriver& d = *Driver();
    TRegArray regs;
    for (const TPreReg& p : kPre)
        regs << TRegRec(p.Reg, p.Type);
    d.Registers().ReadRegs(regs, kPreCaption, false);

    // A required register with an error text is logged and stops the whole read. An optional one
    // only records that the driver's error text must be cleared.
    bool optionalFailed = false;
    for (int i = 0; i < regs.size(); ++i) {
        if (regs[i].ErrText.isEmpty())
            continue;
        if (!kPre[i].Required) {
            optionalFailed = true;
            continue;
        }
        m_db->WriteLine(QStringLiteral("Ошибка при чтении параметра %1: %2").arg(kPre[i].Reg).arg(regs[i].ErrText));
        throw EKnownException(QStringLiteral("Ошибка при запросе предварительных данных"));
    }
    // The driver put the optional registers' codes into the error text.
    if (optionalFailed)
        d.SetListError(QString());

    TPreliminary p;
    p.State = regs[ppState].Value.FirstAsInteger();
    p.Count = regs[ppCount].Value.FirstAsInteger();
    p.Wallets = regs[ppWallets].Value.FirstAsInteger();
    p.Id = regs[ppId].Value.FirstAsInt64();
    p.Updates = regs[ppUpdates].Value.FirstAsInteger();
    // Without a usable first fill id, Execute leaves FirstFillId at -1 and every fill's identifier
    // is -1.
    p.HasFirstFillId = regs[ppFirstFillId].ErrText.isEmpty() && !regs[ppFirstFillId].Value.Item(0).isNull();
    p.FirstFillId = regs[ppFirstFillId].Value.FirstAsInt64();
    p.HasName = regs[ppName].ErrText.isEmpty();
    p.Name = regs[ppName].Value.Item(0).toString();
    return p;
}

bool TActionRead::Execute()
{
    TKelvoDriver& d = *Driver();
    // Also when the action runs again after a lapsed session.
    m_db->Clear();
    m_db->StartIndex = -1;
    // Cleared so that a repeated run does not keep the warning from an earlier run.
    m_notWorking.clear();

    const TPreliminary p = ReadPreliminary();
    if (p.State != 0) {
        d.LogEvent(kNotWorking);
        m_db->WriteLine(kNotWorking);
        // A journal that is not in working mode is still read when it holds records. Only an empty
        // one ends with an error; otherwise the warning reaches callAfter's result.
        if (p.Count < 1)
            throw EKnownException(kNotWorking);
        m_notWorking = QStringLiteral("База не в рабочем режиме. ");
    }
    // The controller number from register 52 replaces the device id written in callBefore.
    m_db->ControllerNumber = quint32(p.Id);
    m_db->UpdateCounter = p.Updates;
    const QString device = FillDeviceCaption(p.HasName ? &p.Name : nullptr, p.Id);
    m_db->DeviceCaption = device;

    // The window always reads the journal from its first record.
    qint32 start = 0;
    m_db->WriteLine(QStringLiteral("## StartRecIndex << %1 (чтение не требуется)").arg(start));
    if (p.Count < start) {
        start = 0;
        m_db->WriteLine(QStringLiteral("Обнуление StartRecIndex (RecCount = %1)").arg(p.Count));
    }
    // An empty journal ends the action here as a success, with no wallets read and StartIndex
    // still -1.
    if (p.Count == start) {
        d.LogEvent(QStringLiteral("нет новых наливов..."));
        m_db->WriteLine(QStringLiteral("нет новых наливов (StartRecIndex = %1, RecCount = %2)").arg(start).arg(p.Count));
        return true;
    }

    m_db->StartIndex = start;
    m_db->FirstFillId = -1;
    if (p.HasFirstFillId) {
        // The fix.ini correction for this controller's id is added to the reported first id, so a
        // reported 1000 with FirstFillID 5 gives 1005.
        const qint64 delta = FixDelta(FixIni.isEmpty() ? FindProgramFile(QStringLiteral("fix.ini")) : FixIni, p.Id);
        m_db->FirstFillId = p.FirstFillId + delta;
        QString line = QStringLiteral("Идентификатор первого налива: %1").arg(m_db->FirstFillId);
        if (delta != 0)
            line += QStringLiteral(" (FixDelta: %1)").arg(delta);
        m_db->WriteLine(line);
    }
    ReadWallets(p.Wallets);
    ReadFills(start, p.Count, device, p.HasFirstFillId);
    return true;
}

void TActionRead::ReadWallets(qint32 count)
{
    QList<TTableRec> recs;
    // A byte cannot number more than 255 wallets, so the read fails before any request is made.
    if (count > kMaxWallets) {
        m_db->WriteLine(kWalletsFailed);
        throw EKnownException(kWalletsFailed);
    }
    for (qint32 i = 0; i < count; ++i)
        recs << WalletTableRec(i);
    QString err;
    // The read fails if fewer records come back than were asked.
    if (Driver()->Commands().ReadTable(kWalletTable, recs, kWalletsCaption, err) < recs.size()) {
        m_db->WriteLine(kWalletsFailed);
        throw EKnownException(kWalletsFailed);
    }
    // Each wallet record passes its code to the store, in record order.
    for (const TTableRec& rec : recs)
        m_db->AddWallet(WalletCodeOf(rec));
}

void TActionRead::ReadFills(qint32 start, qint32 count, const QString& device, bool withIds)
{
    // With start 0 and 120 records, asked is 120; after 30 records, progress posts 30 and 25
    // percent.
    const qint64 asked = qint64(count) - start;
    qint64 read = 0;
    const auto progress = [this, &read, asked] {
        if (!m_progress)
            return;
        m_progress->Post(TJournalProgress::npCount, read);
        m_progress->Post(TJournalProgress::npPercent, read * 100 / asked);
    };
    // Records are asked for as many to a request as fit, and each is stored
    // as it comes: a journal is never held whole.
    TTableRead fills;
    fills.Table = kFillTable;
    fills.Count = int(asked);
    // Record numbers are absolute journal positions, so request i asks for record start + i.
    fills.RecNo = [start](int i) { return start + i; };
    fills.Make = [start](int i) { return FillTableRec(start + i); };
    fills.Took = [&](TTableRec& rec, int) {
        // A fill's identifier is the first fill id plus its record number, so first id 1005 and
        // record 3 give 1008. Without identifiers it is -1.
        const qint64 fillId = withIds ? m_db->FirstFillId + rec.RecNo : -1;
        const bool stored = m_db->AddFill(FillInputOf(rec, device, fillId, *m_db));
        // The journal's own start moves past what is not kept, up to the
        // first fill kept.
        if (!stored && m_db->FillCount() == 0)
            ++m_db->StartIndex;
        ++read;
    };
    // Progress is posted and CheckAbort is called after each request, not after each record.
    fills.BetweenRequests = [&] {
        progress();
        CheckAbort();
    };
    QString err;
    CheckAbort();
    Driver()->Commands().ReadTable(fills, kFillsCaption, err);
    progress();
    // A read with no records fails at once. A partial read logs its counts and then throws the
    // driver's error text, or the general message when that text is empty; the fills already
    // stored stay.
    if (read == 0) {
        m_db->WriteLine(kFillsFailed);
        throw EKnownException(kFillsFailed);
    }
    m_db->WriteLine(QStringLiteral("Считано %1 наливов из %2 имеющихся").arg(read).arg(asked));
    // The read and kept counts differ by the records AddFill did not keep.
    m_db->WriteLine(QStringLiteral("Отобрано %1 наливов из %2 считанных").arg(m_db->FillCount()).arg(read));
    if (read < asked)
        throw EKelvoException(err.isEmpty() ? kFillsFailed : err);
}

bool TActionRead::callAfter()
{
    m_db->FireFillsRead();
    QStringList notes;
    if (!m_notWorking.isEmpty())
        notes << m_notWorking;
    // The missing-wallet warning is added only when the driver's error text is empty.
    if (m_db->Wallet255() && Driver()->ListError().isEmpty())
        notes << QStringLiteral("Зарегистрирован налив по несуществующему кошельку. Проверьте настройки устройства");
    // Notes are joined with CRLF and wrapped in <EC> marks only when there is at least one.
    m_result = notes.join(QStringLiteral("\r\n"));
    if (!m_result.isEmpty())
        Driver()->AddListError(QStringLiteral("<EC>") + m_result + QStringLiteral("</EC>"));
    m_db->WriteLine(QStringLiteral("=== end ==="));
    m_db->WriteLine(QString());
    return true;
}

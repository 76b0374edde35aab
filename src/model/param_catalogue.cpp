/*
 * Holds the main parameter table and decides whether the tool runs in in-house mode.
 * BuildMainCatalogue hands the table and the in-house flag to AddParamRows, which builds the
 * parameters in the table's order. The workgroup comes from an environment variable when set,
 * otherwise from the [global] section of a Samba configuration file. In-house mode is on only when
 * that workgroup exactly equals a name kept in the application's QSettings store. InHouseMode
 * caches the answer for the rest of the process, while InHouseModeNow reads everything afresh.
 */
#include "model/param_catalogue.h"
#include "model/param_rows.h"

#include <QFile>
#include <QSettings>
#include <QTextStream>

namespace {

// The factory setting of the keyboard lock password.
constexpr double kKeyboardPasswordDefault = 1234;

// Register 550, from device value 0 on.
constexpr const char* kBillAcceptorErrors =
    R"~("Нет ошибок";)~"
    R"~("Стекер переполнен";)~"
    R"~("Открыта дверца стекера или стекер не установлен";)~"
    R"~("Внутри купюроприемника произошло замятие";)~"
    R"~("В транспортере стекера произошло замятие. Во время укладки стекер вышел из нормального режима работы";)~"
    R"~("Состояние, при котором купюроприемник не может выполнять операции по причине того, что во время транспортировки или хранения первой купюры была вставлена вторая купюра (после того, как вторая купюра удаляется, транспортировка первой возобновляется)";)~"
    R"~("Возникает в случае, если купюроприемник воспринимает совершенное действие как вредное";)~"
    R"~("Сбой в работе привода стекера";)~"
    R"~("Неправильная скорость привода транспортера (подающего устройства)";)~"
    R"~("Сбой в работе привода транспортера (подающего устройства)";)~"
    R"~("Купюросборный ящик не готов";)~"
    R"~("Отсутствует голова валидатора";)~"
    R"~("Сбой в работе загрузочного ПЗУ";)~"
    R"~("Сбой в работе внешнего ПЗУ";)~"
    R"~("Сбой в работе ПЗУ";)~"
    R"~("Ошибка при записи во внешнее ПЗУ";)~"
    R"~("Ошибка произошла при передаче данных";)~"
    R"~("Команда контроллера не верна";)~"
    R"~("Нет связи";)~"
    R"~("Сбой")~";

// In the order the parameters page lists them. Lists start at device value
// 0; text parameters have no default.
const TParamRow kMainCatalogue[] = {
    {.Reg = 52, .Group = pgDevice, .Form = fIntegerRO, .Name = "ID-номер"},
    {.Reg = 53, .Group = pgDevice, .Form = fInt64RO, .Name = "Номер релиза"},
    {.Reg = 55, .Group = pgDevice, .Form = fIntegerRO, .Name = "Вариант проекта"},
    {.Reg = 111, .Group = pgDevice, .Form = fIntegerRO, .Name = "Счетчик включений"},
    {.Reg = 112, .Group = pgDevice, .Form = fIntegerRO, .Name = "Счетчик успешных парковок"},
    {.Reg = 113, .Group = pgDevice, .Form = fIntegerRO, .Name = "Счетчик обновлений ПО"},
    {.Reg = 117, .Group = pgDevice, .Form = fList, .Name = "Округление рублевой дозы", .Items = R"~("с недоливом";"с переливом";"математически";"со сдачей";"c недоливом 512К";"с переливом 512К";"без сдачи")~", .Default = 0},
    {.Reg = 125, .Group = pgDevice, .Form = fDateTime, .Name = "Системные дата и время", .Rules = prNotInWriteAll},
    {.Reg = 126, .Group = pgDevice, .Form = fList, .Name = "Тип прокси-карт", .Items = R"~("Em-Marine";"HID";"Em-Marine(расширенный)")~"},
    {.Reg = 127, .Group = pgDevice, .Form = fInteger, .Name = "Тайм-аут регистрации налива, c", .Default = 3, .Min = 0, .Max = 10, .Hint = "Допустимые значения: 0-10 с\r\nПо умолчанию: 3с"},
    {.Reg = 130, .Group = pgDevice, .Form = fList, .Name = "Предварительный ввод дозы", .Items = R"~("отключен";"включен")~"},
    {.Reg = 131, .Group = pgDevice, .Form = fList, .Name = "Использовать ПИН-код", .Items = R"~("нет";"да")~"},
    {.Reg = 132, .Group = pgDevice, .Form = fList, .Name = "Количество звукоизлучателей", .Items = R"~("один";"два")~"},
    {.Reg = 133, .Group = pgDevice, .Form = fList, .Name = "Выбор топлива", .Items = R"~("по снятию крана";"с клавиатуры")~"},
    {.Reg = 202, .Group = pgDevice, .Form = fList, .Name = "Печать квитанции", .Items = R"~("после заправки";"до заправки";"по выбору";"не печатать";"после заправки + дубликат")~"},
    {.Reg = 349, .Group = pgDevice, .Form = fList, .Name = "Режим работы БМУ", .Items = R"~("БМУ запрещен";"БМУ разрешен";"БМУ и ДУ";"автоматическое переключение";"за наличные")~", .Default = 3},
    {.Reg = 367, .Group = pgDevice, .Form = fIntegerRO, .Name = "Версия ПО"},
    {.Reg = 385, .Group = pgDevice, .Form = fIntegerRO, .Name = "Температура внутри устройства, °С"},
    {.Reg = 474, .Group = pgDevice, .Form = fList, .Name = "Задание на колонку только целых доз", .Items = R"~("отключено";"включено")~", .Default = 0},
    {.Reg = 496, .Group = pgDevice, .Form = fText, .Name = "Строка подключения провайдера", .Rules = prNotOverTcp},
    {.Reg = 497, .Group = pgDevice, .Form = fText, .Name = "IP-адрес и порт сервера", .Rules = prNotOverTcp},
    {.Reg = 500, .Group = pgDevice, .Form = fList, .Name = "Защищенный режим", .Items = R"~("отключен";"включен")~"},
    {.Reg = 507, .Group = pgDevice, .Form = fText, .Name = "Название устройства"},
    {.Reg = 508, .Group = pgDevice, .Form = fInteger, .Name = "Пароль блокировки клавиатуры", .Default = kKeyboardPasswordDefault, .Min = 0, .Max = 9999, .Hint = "Допустимые значения: 0-9999"},
    {.Reg = 510, .Group = pgDevice, .Form = fList, .Name = "Автоматический сброс ошибки модема", .Items = R"~("отключен";"включен")~"},
    {.Reg = 517, .Group = pgDevice, .Form = fList, .Name = "Датчик температуры устройства", .Items = R"~("отключен";"включен")~"},
    {.Reg = 518, .Group = pgDevice, .Form = fIntegerRO, .Name = "Код ошибки устройства"},
    {.Reg = 521, .Group = pgDevice, .Form = fInteger, .Name = "Тайм-аут возврата, с", .Default = 180, .Min = 0, .Max = 900, .Hint = "Допустимые значения: 0-900 с\r\nПо умолчанию: 180 с"},
    {.Reg = 549, .Group = pgDevice, .Form = fInteger, .Name = "Таймаут отсутствия питания, с", .Default = 180, .Min = 0, .Max = 999, .Hint = "Допустимые значения: 0-999 с\r\nПо умолчанию: 180 с"},
    {.Reg = 558, .Group = pgDevice, .Form = fList, .Name = "Выбор стороны", .Items = R"~("отключен";"включен, 1 клавиатура";"включен, 2 клавиатуры")~"},
    {.Reg = 570, .Group = pgDevice, .Form = fTextRO, .Name = "Код последней считанной карты"},
    {.Reg = 19, .Group = pgDevice, .Form = fInt64RO, .Name = "*** Код лимитной карты (необработанный)", .InHouse = true},
    {.Reg = 562, .Group = pgDevice, .Form = fIntegerRO, .Name = "*** Счетчик карты 0", .InHouse = true},
    {.Reg = 586, .Group = pgDevice, .Form = fInt64, .Name = "Карта администратора 1"},
    {.Reg = 587, .Group = pgDevice, .Form = fInt64, .Name = "Карта администратора 2"},
    {.Reg = 571, .Group = pgDevice, .Form = fList, .Name = "Доступ к управлению наливом", .Items = R"~("закрытый";"открытый")~"},
    {.Reg = 628, .Group = pgDevice, .Form = fList, .Name = "Состояние смены", .Items = R"~("закрыта";"открыта";"закрытие";"открытие";"перезакрытие";"переоткрытие")~"},
    {.Reg = 629, .Group = pgDevice, .Form = fDateTime, .Name = "Время следующего автоматического открытия смены"},
    {.Reg = 630, .Group = pgDevice, .Form = fInteger, .Name = "Продолжительность смены, открытой автоматически"},
    {.Reg = 650, .Group = pgDevice, .Form = fInteger, .Name = "Счетчик потерь связи с колонками", .Min = 0, .Max = 0, .Rules = prZeroOnly},
    {.Reg = 651, .Group = pgDevice, .Form = fInteger, .Name = "Счетчик потерь связи с принтером", .Min = 0, .Max = 0, .Rules = prZeroOnly},
    {.Reg = 652, .Group = pgDevice, .Form = fInteger, .Name = "Счетчик потерь связи с купюроприемником", .Min = 0, .Max = 0, .Rules = prZeroOnly},
    {.Reg = 653, .Group = pgDevice, .Form = fInteger, .Name = "Счетчик потерь связи с уровнемерами", .Min = 0, .Max = 0, .Rules = prZeroOnly},
    {.Reg = 657, .Group = pgDevice, .Form = fInteger, .Name = "Частота сохранения информации о наливе, с", .Default = 300, .Min = 1, .Max = 900},
    {.Reg = 668, .Group = pgDevice, .Form = fIntegerRO, .Name = "*** Остаток стека", .InHouse = true},
    {.Reg = 695, .Group = pgDevice, .Form = fTextRO, .Name = "Полное название устройства"},
    {.Reg = 689, .Group = pgDevice, .Form = fText, .Name = "Адрес для отправки СМС"},
    {.Reg = 690, .Group = pgDevice, .Form = fText, .Name = "Пароль для отправки СМС"},
    {.Reg = 691, .Group = pgDevice, .Form = fText, .Name = "Логин для отправки СМС"},
    {.Reg = 692, .Group = pgDevice, .Form = fText, .Name = "Имя отправителя СМС"},
    {.Reg = 779, .Group = pgDevice, .Form = fInteger, .Name = "ID-номер блока управления терминалом"},
    {.Reg = 781, .Group = pgDevice, .Form = fInteger, .Name = "Минимальная рабочая температура устройства, °С"},
    {.Reg = 782, .Group = pgDevice, .Form = fInteger, .Name = "Максимальная рабочая температура устройства, °С"},
    {.Reg = 801, .Group = pgDevice, .Form = fInteger, .Name = "Счетчик чеков, находящихся в отсеке для невостребованных чеков"},
    {.Reg = 802, .Group = pgDevice, .Form = fList, .Name = "Действие с невостребованным чеком", .Items = R"~("выдать";"забрать";"ждать")~"},
    {.Reg = 103, .Group = pgSide, .Form = fIntegerRO, .Name = "Дискретность, имп/л"},
    {.Reg = 110, .Group = pgSide, .Form = fReal, .Name = "Минимальная доза отпуска, л", .Default = 0.01, .Max = 255, .Decimals = 2, .Hint = "Для ТРК:\r\nДопустимые значения: 0.01-2.55 л\r\nПо умолчанию: 0.01 л\r\n\r\nДля ИУ:\r\nДопустимые значения: 1-255 л\r\nПо умолчанию: 1 л"},
    {.Reg = 664, .Group = pgSide, .Form = fInteger, .Name = "Номер стороны системы управления", .Min = 1, .Max = 255},
    {.Reg = 27, .Group = pgHose, .Form = fRealRO, .Name = "Суммарный килограммовый счетчик, кг"},
    {.Reg = 122, .Group = pgHose, .Form = fRealRO, .Name = "Суммарный аварийный литровый счетчик, л"},
    {.Reg = 123, .Group = pgHose, .Form = fRealRO, .Name = "Суммарный литровый счетчик, л"},
    {.Reg = 124, .Group = pgHose, .Form = fReal, .Name = "Установка цен, руб.", .Min = 0, .Max = 99.99, .Hint = "Допустимые значения: 00.00-99.99\r\nПозиция точки зависит от значения параметра \"Формат цены колонки\""},
    {.Reg = 120, .Group = pgProtocol, .Form = fList, .Name = "Прямой пуск", .Items = R"~("запрещен";"тип 1";"тип 2";"тип 3")~"},
    {.Reg = 129, .Group = pgProtocol, .Form = fInteger, .Name = "Тайм-аут разрешения налива, c", .Default = 999, .Min = 1, .Max = 999, .Hint = "Допустимые значения: 1-998 с, 999 - параметр отключен\r\nПо умолчанию: 999"},
    {.Reg = 445, .Group = pgProtocol, .Form = fInteger, .Name = "Формат цены колонки", .Default = 22, .Min = 13, .Max = 40, .Dash = 1, .Hint = "Допустимые значения: 1-3, 2-2, 3-1, 4-0\r\nПо умолчанию: 2-2"},
    {.Reg = 446, .Group = pgProtocol, .Form = fInteger, .Name = "Формат стоимости колонки", .Default = 52, .Min = 23, .Max = 70, .Dash = 1, .Hint = "Допустимые значения: 5-0, 6-0, 7-0, 4-1, 5-1, 6-1, 3-2, 4-2, 5-2, 2-3, 3-3, 4-3\r\nПо умолчанию: 5-2"},
    {.Reg = 479, .Group = pgProtocol, .Form = fInteger, .Name = "Тайм-аут разрешения долива, с", .Default = 999, .Min = 0, .Max = 999, .Hint = "Допустимые значения: 1-998 с, 0 - долив запрещен, 999 - параметр отключен\r\nПо умолчанию: 999"},
    {.Reg = 477, .Group = pgProtocol, .Form = fInteger, .Name = "Формат объема колонки", .Default = 50, .Min = 14, .Max = 50, .Dash = 1},
    {.Reg = 482, .Group = pgProtocol, .Form = fInteger, .Name = "Формат массы", .Default = 50, .Min = 14, .Max = 50, .Dash = 1},
    {.Reg = 503, .Group = pgBillAcceptor, .Form = fIntegerRO, .Name = "Сумма денег в сейфе"},
    {.Reg = 504, .Group = pgBillAcceptor, .Form = fIntegerRO, .Name = "Число купюр в сейфе"},
    {.Reg = 505, .Group = pgBillAcceptor, .Form = fIntegerRO, .Name = "Код ошибки купюроприемника"},
    {.Reg = 550, .Group = pgBillAcceptor, .Form = fListRO, .Name = "Ошибка купюроприемника", .Items = kBillAcceptorErrors},
    {.Reg = 551, .Group = pgBillAcceptor, .Form = fInteger, .Name = "Максимальное число купюр в сейфе"},
    {.Reg = 618, .Group = pgTank, .Form = fInteger, .Name = "Адрес уровнемера"},
    {.Reg = 620, .Group = pgTank, .Form = fRealRO, .Name = "Уровень основного поплавка в емкости, м", .Decimals = 3},
    {.Reg = 621, .Group = pgTank, .Form = fRealRO, .Name = "Средняя температура в емкости, °С", .Decimals = 3},
    {.Reg = 622, .Group = pgTank, .Form = fRealRO, .Name = "Общий объем топлива в емкости, л", .Decimals = 3},
    {.Reg = 623, .Group = pgTank, .Form = fRealRO, .Name = "Масса топлива в емкости, кг", .Decimals = 3},
    {.Reg = 624, .Group = pgTank, .Form = fRealRO, .Name = "Объем основного продукта в емкости, л", .Decimals = 3},
    {.Reg = 625, .Group = pgTank, .Form = fRealRO, .Name = "Уровень подтоварной жидкости в емкоcти, м", .Decimals = 3},
    {.Reg = 626, .Group = pgTank, .Form = fRealRO, .Name = "Расчетный объем топлива в емкости, л", .Decimals = 2},
    {.Reg = 627, .Group = pgTank, .Form = fListRO, .Name = "Состояние приема топлива в емкость", .Items = R"~("готов";"идет прием";"ожидание после приема")~"},
    {.Reg = 633, .Group = pgTank, .Form = fReal, .Name = "Максимальный объем емкости, л", .Decimals = 2},
    {.Reg = 634, .Group = pgTank, .Form = fReal, .Name = "Мертвый остаток в емкости, л", .Decimals = 2},
    {.Reg = 635, .Group = pgTank, .Form = fReal, .Name = "Максимальный уровень подтоварной жидкости, м", .Decimals = 2},
    {.Reg = 636, .Group = pgTank, .Form = fReal, .Name = "Минимальный объем топлива в емкости, л", .Decimals = 2},
    {.Reg = 640, .Group = pgTank, .Form = fReal, .Name = "Объем протечки емкости, л", .Decimals = 2, .Rules = prZeroOnly},
    {.Reg = 641, .Group = pgTank, .Form = fInteger, .Name = "Диагностика протечки емкости", .Min = 0, .Max = 990},
    {.Reg = 643, .Group = pgTank, .Form = fReal, .Name = "Разница расходов по ТРК и по емкости, л", .Decimals = 2, .Rules = prZeroOnly},
    {.Reg = 644, .Group = pgTank, .Form = fInteger, .Name = "Сравнение расходов по ТРК и по емкости", .Min = 0, .Max = 990},
    {.Reg = 655, .Group = pgTank, .Form = fList, .Name = "Запрет наливов при разнице расходов по ТРК и по емкости", .Items = R"~("не запрещать";"запрещать")~"},
    {.Reg = 656, .Group = pgTank, .Form = fList, .Name = "Запрет наливов из емкости из-за разницы расходов", .Items = R"~("отключен";"включен")~", .Rules = prZeroOnly},
    {.Reg = 676, .Group = pgTank, .Form = fRealRO, .Name = "Плотность топлива в емкости, кг/м3", .Decimals = 2},
    {.Reg = 677, .Group = pgTank, .Form = fReal, .Name = "Ограничение приема топлива, л|м", .Decimals = 2},
    {.Reg = 678, .Group = pgTank, .Form = fList, .Name = "Параметр ограничения приема топлива", .Items = R"~("объем";"высота")~"},
    {.Reg = 697, .Group = pgTank, .Form = fReal, .Name = "Максимальная высота топлива в емкости, м", .Decimals = 2},
    {.Reg = 701, .Group = pgTank, .Form = fList, .Name = "Контроль емкостей", .Items = R"~("отключен";"включен")~"},
    {.Reg = 849, .Group = pgTank, .Form = fInteger, .Name = "Время ожидания после приема топлива, мин", .Default = 0, .Min = 0, .Max = 120},
    {.Reg = 665, .Group = pgPaymentPost, .Form = fInteger, .Name = "Адрес терминала", .Min = 1, .Max = 255},
    {.Reg = 693, .Group = pgPaymentSystem, .Form = fInt64, .Name = "ID терминала EFTPOS"},
};

} // namespace

// An unreadable file gives an empty name. Blank lines and lines starting with "#" or ";" are
// skipped. When several workgroup lines appear in [global] sections, the last one wins.
QString WorkgroupFromSambaConfig(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    // Parameters before the first section belong to [global].
    bool global = true;
    QString workgroup;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A header without a closing "]" leaves end at -1, so it counts as a non-global
            // section and its parameters are ignored until the next header.
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            global = end > 0 && line.mid(1, end - 1).trimmed().compare(QLatin1String("global"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=", or with "=" first, carry no name and are skipped.
        if (!global || eq <= 0)
            continue;
        // Samba ignores case and blanks in parameter names.
        QString key = line.left(eq).toLower();
        // Lowercasing and removing blanks makes "Work Group = X" match as "workgroup". The value
        // keeps its case and inner blanks, and only its ends are trimmed.
        key.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
        if (key == QLatin1String("workgroup"))
            workgroup = line.mid(eq + 1).trimmed();
    }
    return workgroup;
}

QString WorkgroupName()
{
    // A variable that is set but empty is treated as unset, so the configuration file is read
    // instead.
    const QString fromEnv = qEnvironmentVariable(kWorkgroupVariable);
    if (!fromEnv.isEmpty())
        return fromEnv;
    return WorkgroupFromSambaConfig(kSambaConfigPath);
}

QString InHouseWorkgroup()
{
    // When the key is absent, kDefaultInHouseWorkgroup is used, so mode detection works without
    // any stored setting.
    return QSettings(QStringLiteral("Kelvo"), QStringLiteral("Z740I"))
        .value(kInHouseWorkgroupKey, kDefaultInHouseWorkgroup)
        .toString();
}

bool IsInHouseWorkgroup(const QString& workgroup, const QString& fixed)
{
    // An empty workgroup never matches, even when the stored name is empty too. The comparison is
    // exact and case-sensitive.
    return !workgroup.isEmpty() && workgroup == fixed;
}

bool InHouseModeNow()
{
    // Reads the environment, the configuration file and the settings on every call.
    return IsInHouseWorkgroup(WorkgroupName(), InHouseWorkgroup());
}

bool InHouseMode()
{
    // A function-local static is computed once, on the first call, and its initialisation is
    // thread-safe. Changes to the environment, the file or the settings made after that are not
    // seen.
    static const bool on = InHouseModeNow();
    return on;
}

void BuildMainCatalogue(TParamList& list, bool inHouse)
{
    // Which parameters appear, and how InHouse rows are treated, is decided inside AddParamRows
    // from this flag.
    AddParamRows(list, kMainCatalogue, inHouse);
}

/*
 * Declares the shared selector options and turns their values into a selector table in which every
 * entry defaults to 1.
 */
#include "selector_options.h"

#include "model/param_catalogue.h"

bool InHouse(const TCliArgs& args)
{
    return args.Has(QStringLiteral("in-house")) || InHouseMode();
}

QList<TCliOption> SelectorOptions()
{
    return {{QStringLiteral("side"), true},     {QStringLiteral("hose"), true},     {QStringLiteral("protocol"), true},
            {QStringLiteral("tank"), true},     {QStringLiteral("terminal"), true}, {QStringLiteral("in-house"), false}};
}

TSelectorTable SelectorsFrom(const TCliArgs& args)
{
    TSelectorTable t{};
    // Groups without an option of their own stay at 1.
    t.fill(1);
    t[pgSide] = qint32(args.IntValue(QStringLiteral("side"), 1, 1, 99));
    t[pgHose] = qint32(args.IntValue(QStringLiteral("hose"), 1, 1, 255));
    t[pgProtocol] = qint32(args.IntValue(QStringLiteral("protocol"), 1, 1, 99));
    t[pgTank] = qint32(args.IntValue(QStringLiteral("tank"), 1, 1, 99));
    // The one --terminal value, 1 or 2, serves all three terminal-side groups: bill acceptor,
    // payment post and payment system.
    const qint32 terminal = qint32(args.IntValue(QStringLiteral("terminal"), 1, 1, 2));
    t[pgBillAcceptor] = terminal;
    t[pgPaymentPost] = terminal;
    t[pgPaymentSystem] = terminal;
    return t;
}

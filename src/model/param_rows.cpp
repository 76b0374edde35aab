/*
 * Turns shorthand rows into parameters. MakeParam chooses the TParam factory that matches the
 * row's form and converts the row's UTF-8 texts and double limits for it. AddParamRows leaves out
 * in-house rows unless asked for them, then sets the hint and rules, which no factory takes.
 */
#include "model/param_rows.h"

std::unique_ptr<TParam> MakeParam(const TParamRow& r)
{
    const QString name = QString::fromUtf8(r.Name);
    const QString items = QString::fromUtf8(r.Items);
    switch (r.Form) {
    case fInteger:
        // The row holds Default, Min and Max as doubles, and each is cast to the width of the
        // form.
        return TParam::Integer(r.Group, r.Reg, name, qint32(r.Default), qint32(r.Min), qint32(r.Max), r.Dash);
    case fInt64:
        return TParam::Int64(r.Group, r.Reg, name, qint64(r.Default), qint64(r.Min), qint64(r.Max), r.Dash);
    case fInt64RO:
        return TParam::Int64ReadOnly(r.Group, r.Reg, name);
    case fIntegerRO:
        return TParam::IntegerReadOnly(r.Group, r.Reg, name);
    case fReal:
        return TParam::Real(r.Group, r.Reg, name, r.Decimals, r.Default, r.Min, r.Max);
    case fRealRO:
        return TParam::RealReadOnly(r.Group, r.Reg, name, r.Decimals);
    case fDateTime:
        return TParam::DateTime(r.Group, r.Reg, name);
    case fList:
        // The list default is cast from the row's double, and the last argument is 0 for every
        // list row.
        return TParam::List(r.Group, r.Reg, name, items, qint32(r.Default), 0);
    case fListRO:
        return TParam::ListReadOnly(r.Group, r.Reg, name, items);
    case fText:
        return TParam::Text(r.Group, r.Reg, name, QString());
    case fTextRO:
        return TParam::TextReadOnly(r.Group, r.Reg, name, QString());
    }
    // Reached only when Form holds a value outside the enumeration.
    return nullptr;
}

void AddParamRows(TParamList& list, std::span<const TParamRow> rows, bool inHouse)
{
    for (const TParamRow& row : rows) {
        if (row.InHouse && !inHouse)
            continue;
        auto param = MakeParam(row);
        // Hint and Rules are set after construction because the factories have no parameters for
        // them.
        param->Hint = QString::fromUtf8(row.Hint);
        param->Rules = row.Rules;
        list.Add(std::move(param));
    }
}

#pragma once
// The function-test catalogue of the "Normal" tab: a fixed table of entries folded into
// groups. Group and entry names are the texts the lists show (translated, except the
// Unicode block names); each entry runs a plain test function with the open port handle.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A test: takes the port handle; the dispatch ignores the returned value.
typedef int (*FunctionTestFunc)(void* handle);

struct FunctionTestEntry {
    QString group;
    QString name;
    FunctionTestFunc func;
};

struct FunctionTestGroup {
    QString name;
    QStringList names;                      // entry names in catalogue order
    QMap<QString, FunctionTestFunc> funcs;  // entry name to test
};

QList<FunctionTestEntry> buildFunctionTestEntries();
QList<FunctionTestGroup> groupFunctionTestEntries(const QList<FunctionTestEntry>& entries);
// Index of the first group named exactly name, or -1.
int indexOfFunctionTestGroup(const QList<FunctionTestGroup>& groups, const QString& name);

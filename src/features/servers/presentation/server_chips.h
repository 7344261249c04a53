#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

/// How a location's load reads on its chip: the tone (a `ChipTone`: accent below 60 %, warn from 60 to
/// 84 %, danger from 85 % up) and the label ("24% load"). Shared by the list models and the rows that
/// are drawn without a model (the loading placeholder).
class ServerChips : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static ServerChips *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE static int loadTone(qint64 loadPercent);
    Q_INVOKABLE static QString loadLabel(qint64 loadPercent);

private:
    ServerChips() = default;
};

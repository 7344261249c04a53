#pragma once

#include "core/helpers/toast_model.h"

#include <QStringList>

/// The toasts on screen, oldest first, each as "title: message".
inline QStringList toastLines()
{
    QStringList lines;
    for (const Toast &toast : ToastModel::instance().toasts())
        lines << toast.title + QStringLiteral(": ") + toast.message;
    return lines;
}

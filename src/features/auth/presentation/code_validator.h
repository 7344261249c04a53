#pragma once

#include <QValidator>
#include <QtQml/qqmlregistration.h>

/// The input rule of the e-mail code field: only digits, at most six. Whatever is typed or pasted is
/// cut down to its digits before the length is counted, so a pasted "123-456" becomes "123456". (A
/// field's `maximumLength` would cut the paste first and lose the last digit.)
class CodeValidator : public QValidator
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &cursor) const override;
};

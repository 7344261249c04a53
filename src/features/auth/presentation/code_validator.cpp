#include "features/auth/presentation/code_validator.h"

#include "features/auth/presentation/verify_email_form.h"

QValidator::State CodeValidator::validate(QString &input, int &cursor) const
{
    // The cursor keeps its place among the digits before it.
    const int digitsBeforeCursor = int(VerifyEmailForm::filterCode(input.left(cursor)).size());
    input = VerifyEmailForm::filterCode(input);
    cursor = std::min(digitsBeforeCursor, int(input.size()));
    return Acceptable;
}

#pragma once

#include "core/error/result.h"

#include <QCoro/QCoroTask>

/// The empty parameter object of use cases that take none.
struct NoParams
{
    friend bool operator==(NoParams, NoParams) { return true; }
};

/// One application action with a single operation. `call` never throws: every failure comes back in the
/// failure arm of the result.
template<class Type, class Params> class UseCase
{
public:
    virtual ~UseCase() = default;
    virtual QCoro::Task<Result<Type>> call(Params params) = 0;
};

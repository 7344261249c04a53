#pragma once

#include "core/error/failure.h"

#include <utility>
#include <variant>

/// The two-armed answer of every data source, repository and use case: either a `Failure` or a value.
/// Callers look at the failure arm first:
///
///     auto result = co_await useCase.call(NoParams{});
///     if (result.isFailure()) { report(result.failure()); co_return; }
///     use(result.value());
template<class T> class Result
{
public:
    Result(T value)
        : m_data(std::in_place_index<1>, std::move(value))
    {
    }
    Result(Failure failure)
        : m_data(std::in_place_index<0>, std::move(failure))
    {
    }
    Result(ApiFailure failure)
        : Result(Failure(std::move(failure)))
    {
    }
    Result(NetworkFailure failure)
        : Result(Failure(std::move(failure)))
    {
    }
    Result(UnknownFailure failure)
        : Result(Failure(std::move(failure)))
    {
    }
    Result(LocalDatabaseFailure failure)
        : Result(Failure(std::move(failure)))
    {
    }

    bool isFailure() const { return m_data.index() == 0; }
    bool isValue() const { return m_data.index() == 1; }

    /// Only valid when `isFailure()`.
    const Failure &failure() const { return std::get<0>(m_data); }
    /// Only valid when `isValue()`.
    const T &value() const & { return std::get<1>(m_data); }
    T &&value() && { return std::get<1>(std::move(m_data)); }

    friend bool operator==(const Result &a, const Result &b) { return a.m_data == b.m_data; }

private:
    std::variant<Failure, T> m_data;
};

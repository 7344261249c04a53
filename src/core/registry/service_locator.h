#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

/// The process-wide registry that maps an abstract type to the one object serving it.
///
/// Eager registration stores an object built by the caller; lazy registration stores a factory that
/// runs on the first lookup, after which the same object is returned forever. Registered objects live
/// until the registry is destroyed (the end of the process). Single-threaded: use it on the UI thread.
class ServiceLocator
{
public:
    static ServiceLocator &instance();

    /// Registers `object` for `Interface`, replacing any earlier registration.
    template<class Interface, class Impl> void registerEager(std::unique_ptr<Impl> object)
    {
        registerShared<Interface>(std::shared_ptr<Impl>(std::move(object)));
    }

    /// Registers `object` for `Interface`, shared with its other owners: a `reset` leaves it to them.
    template<class Interface, class Impl> void registerShared(std::shared_ptr<Impl> object)
    {
        static_assert(std::is_base_of_v<Interface, Impl>);
        Slot slot;
        std::shared_ptr<Interface> typed(std::move(object));
        slot.object = std::shared_ptr<void>(typed, typed.get());
        m_slots[std::type_index(typeid(Interface))] = std::move(slot);
    }

    /// Registers `factory` for `Interface`; it runs once, on the first `get<Interface>()`.
    template<class Interface, class Factory> void registerLazy(Factory factory)
    {
        Slot slot;
        slot.factory = [factory = std::move(factory)]() -> std::shared_ptr<void> {
            std::shared_ptr<Interface> typed(factory());
            return std::shared_ptr<void>(typed, typed.get());
        };
        m_slots[std::type_index(typeid(Interface))] = std::move(slot);
    }

    /// The object registered for `T`, built first when it is lazy and not built yet.
    /// Looking up a type that was never registered is a programming error and throws `std::logic_error`.
    template<class T> T &get()
    {
        auto it = m_slots.find(std::type_index(typeid(T)));
        if (it == m_slots.end())
            throw std::logic_error(std::string("ServiceLocator: nothing registered for ") + typeid(T).name());
        Slot &slot = it->second;
        if (!slot.object) {
            auto factory = std::move(slot.factory);
            slot.factory = nullptr;
            slot.object = factory();
        }
        return *static_cast<T *>(slot.object.get());
    }

    template<class T> bool isRegistered() const { return m_slots.contains(std::type_index(typeid(T))); }

    /// Whether the object for `T` exists yet (always true for eager registrations).
    template<class T> bool isBuilt() const
    {
        auto it = m_slots.find(std::type_index(typeid(T)));
        return it != m_slots.end() && it->second.object != nullptr;
    }

    /// Drops every registration, ending the objects no one else holds.
    void reset() { m_slots.clear(); }

private:
    struct Slot
    {
        std::shared_ptr<void> object;
        std::function<std::shared_ptr<void>()> factory;
    };
    std::unordered_map<std::type_index, Slot> m_slots;
};

/// `sl<ApiClient>()`: the object registered for a type.
template<class T> T &sl() { return ServiceLocator::instance().template get<T>(); }

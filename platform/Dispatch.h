#pragma once

#include <QMetaObject>
#include <QObject>

#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace trevian {

// Hands an exception that left a handler, or start-up, to the application object
// (Application->HandleException): the one place where a failure is shown or, for the silent abort,
// dropped.
void ReportHandlerException(std::exception_ptr error) noexcept;

// Runs one event handler so that no exception leaves it into Qt's frames: a silent abort is
// dropped, every other exception is shown in the error box, and the event loop carries on. Event
// overrides (mouseMoveEvent and the like) call it directly.
template <class Handler> void Dispatch(Handler&& handler) noexcept {
    try {
        std::invoke(std::forward<Handler>(handler));
    } catch (...) {
        ReportHandlerException(std::current_exception());
    }
}

namespace dispatch_detail {

template <class Signal> struct SignalArguments;
template <class Class, class... Args> struct SignalArguments<void (Class::*)(Args...)> {
    using Type = std::tuple<Args...>;
};

template <class Receiver, class Method> struct MemberCall {
    Receiver* receiver;
    Method method;

    template <class... Args>
    auto operator()(Args&&... args) const
        -> decltype(std::invoke(method, receiver, std::forward<Args>(args)...)) {
        return std::invoke(method, receiver, std::forward<Args>(args)...);
    }
};

template <class Callable, class Tuple, std::size_t... I>
constexpr bool InvocableWithPrefix(std::index_sequence<I...>) {
    return std::is_invocable_v<Callable&, std::tuple_element_t<I, Tuple>...>;
}

// As with Qt's slots, a handler may take fewer arguments than the signal has: it gets the longest
// leading part of them that it accepts.
template <std::size_t N, class Callable, class Tuple>
void CallWithPrefix(Callable& callable, Tuple& arguments) {
    if constexpr (InvocableWithPrefix<Callable, Tuple>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::invoke(callable, std::get<I>(arguments)...);
        }
        (std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the handler cannot be called with the signal's arguments");
        if constexpr (N > 0) {
            CallWithPrefix<N - 1>(callable, arguments);
        }
    }
}

// The functor Qt connects: it takes exactly the signal's argument types, which Qt needs to know.
template <class Callable, class Arguments> class Forwarder;
template <class Callable, class... Args> class Forwarder<Callable, std::tuple<Args...>> {
public:
    explicit Forwarder(Callable callable) : callable_(std::move(callable)) {}

    void operator()(Args... args) {
        auto arguments = std::forward_as_tuple(args...);
        Dispatch([&] { CallWithPrefix<sizeof...(Args)>(callable_, arguments); });
    }

private:
    Callable callable_;
};

} // namespace dispatch_detail

// Connects a signal to an event handler through Dispatch. The handler is a method of the receiver
// or any callable; the receiver is the connection's context, so the connection ends with it.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection Bind(Sender* sender, Signal signal, Receiver* receiver, Handler handler) {
    static_assert(std::is_base_of_v<QObject, Receiver>, "the receiver is the connection's context");
    using Arguments = typename dispatch_detail::SignalArguments<Signal>::Type;
    if constexpr (std::is_member_function_pointer_v<Handler>) {
        using Call = dispatch_detail::MemberCall<Receiver, Handler>;
        return QObject::connect(
            sender, signal, receiver,
            dispatch_detail::Forwarder<Call, Arguments>(Call{receiver, handler}));
    } else {
        return QObject::connect(sender, signal, receiver,
                                dispatch_detail::Forwarder<Handler, Arguments>(std::move(handler)));
    }
}

} // namespace trevian

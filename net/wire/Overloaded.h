#pragma once
// Overloaded: one visitor from several lambdas, for std::visit over the message variants.

namespace net::wire {

template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// Spelled out for the compilers that do not yet deduce it for aggregates.
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace net::wire

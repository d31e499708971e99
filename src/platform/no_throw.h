// The guard around the body of a flat function: no exception may reach the host.
#pragma once

// Runs body and returns its result, or failure when it throws (in practice,
// when memory runs out).
//   NoThrowOr(0.0, [] { return FigureThatAllocates(); }) => the figure, or 0.0
template <typename Result, typename Body>
Result NoThrowOr(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

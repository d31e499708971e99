// The guard of the flat functions: no exception may reach the host.
#pragma once

// Runs the body of a flat function; an exception (a failure to allocate, or
// any other of the standard library) becomes the failure result: 0, null, or
// nothing for a void body.
//   NoThrow([] { return 1; }) => 1 ; NoThrow([]() -> int { throw 1; }) => 0
template <typename Body>
auto NoThrow(Body&& body) noexcept -> decltype(body()) {
    using Result = decltype(body());
    try {
        return body();
    } catch (...) {
        return Result();
    }
}

// As above, with the failure result given.
//   NoThrow(-1, []() -> int { throw 1; }) => -1
template <typename Result, typename Body>
Result NoThrow(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

#pragma once
// Thrown by a handler to stop an operation without a message (after an input check has
// already shown its own). The application's event delivery drops it quietly.
#include <exception>

namespace nvs {

class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace nvs

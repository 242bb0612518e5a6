#pragma once

#include <functional>

// Runs `proc` on the main thread and waits until it has run; on the main thread it runs at once.
// The calling worker thread must not hold anything the main thread waits for. When the application
// goes away before the main thread gets to it, `proc` does not run and the call returns.
void Synchronize(const std::function<void()> &proc);

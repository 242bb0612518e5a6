#pragma once

#include <functional>

// Makes the main thread's waits (MainThreadWait) keep the windows painting: between two slices of a
// wait the windows get their pending layout and repaint requests, and nothing else. `showWorking`
// (true when it showed something) and `hideWorking` put the shell's "Working..." up during a long wait.
void InstallPaintingWait(std::function<bool()> showWorking, std::function<void()> hideWorking);
// Back to waits that only block (the shell is going away).
void RemovePaintingWait();

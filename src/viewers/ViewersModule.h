#pragma once

// The viewers' part of the shell: the main form's picture action, and the gestures of its content
// (pinch zoom of its images, double and long taps on the receiving frame's grid and picture list).
void RegisterViewersModule();
